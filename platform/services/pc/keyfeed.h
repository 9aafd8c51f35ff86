// Keys typed for someone away from the PC (a SCPI client), beside the
// person's and the key script's: asked each time the program asks for a key.
#pragma once

#include <cstdint>
#include <optional>

namespace velkor::plat {

struct Pc;
struct Run;

class KeyFeed {
public:
    virtual ~KeyFeed() = default;
    // The program asks for a key; key_waiting: one is already there (the
    // feed only looks). The key to type now, if any.
    virtual std::optional<uint16_t> offer(const Pc& pc, const Run& run, bool key_waiting) = 0;
    // How often the feed wants to be asked while the program waits for keys.
    static constexpr uint64_t ask_every_us = 20'000;
};

}  // namespace velkor::plat
