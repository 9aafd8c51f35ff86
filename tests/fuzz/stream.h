// What a streaming reader must do with any bytes: refuse them with a reason,
// or give a stream whose every read, anywhere and in any order, is finite
// samples or a reason; and a replay of it that is finite at any instant.
#pragma once

#include <algorithm>
#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "formats/bytesource.h"
#include "formats/stream.h"
#include "fuzz/target.h"
#include "port/sim/streamreplay.h"

namespace velkor::fuzz {

inline void check_read(plat::SampleStream& s, uint64_t first, uint64_t n) {
    std::vector<float> out(static_cast<size_t>(n));
    std::string error;
    if (!s.read(first, out, error)) {
        FUZZ_REQUIRE(!error.empty());
        return;
    }
    for (float v : out) FUZZ_REQUIRE(std::isfinite(v));
}

inline void check_stream(plat::StreamOpener open, const uint8_t* data, size_t size) {
    plat::Bytes bytes(data, size);
    std::string error;
    auto s = open(std::make_unique<plat::MemoryBytes>(bytes), error);
    if (!s) {
        FUZZ_REQUIRE(!error.empty());
        return;
    }
    const uint64_t n = s->count();
    FUZZ_REQUIRE(n > 0);
    FUZZ_REQUIRE(s->rate_samples() > 0 && s->rate_per_us() > 0);
    check_read(*s, 0, std::min<uint64_t>(n, 700));
    check_read(*s, n / 2, std::min<uint64_t>(n - n / 2, 300));
    check_read(*s, n - 1, 1);
    check_read(*s, 0, 1);  // back to the start after the end

    for (bool loop : {true, false}) {
        auto again = open(std::make_unique<plat::MemoryBytes>(bytes), error);
        FUZZ_REQUIRE(again);
        plat::StreamedReplay replay(std::move(again), "fuzz", loop, 1.0, 0.0, {.window = 64});
        for (uint64_t t : {0ull, 1ull, 333ull, 1000000ull, 3600000000ull, ~0ull})
            FUZZ_REQUIRE(std::isfinite(replay.volts(t)));
    }
}

}  // namespace velkor::fuzz
