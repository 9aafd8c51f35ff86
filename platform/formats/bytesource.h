// Where a streaming reader takes a file's bytes from, as it needs them: the
// file itself (read by whoever opened it) or bytes already in memory.
#pragma once

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <span>
#include <string>

#include "formats/samples.h"

namespace velkor::plat {

class ByteSource {
public:
    virtual ~ByteSource() = default;
    // The size the bytes had when they were opened.
    virtual uint64_t size() const = 0;
    // Up to out.size() bytes from offset into out: how many (fewer only at
    // the end), or -1 with fault() saying why in one line. Safe from several
    // threads at once.
    virtual int64_t read_at(uint64_t offset, std::span<uint8_t> out) = 0;
    // Why the last read failed or came short before size(); empty: it did not.
    virtual std::string fault() const { return {}; }
    // Whoever reads the bytes was asked to stop: a long walk of them looks
    // here between its reads.
    virtual bool stop_asked() const { return false; }
};

class MemoryBytes final : public ByteSource {
public:
    explicit MemoryBytes(Bytes bytes) : bytes_(bytes) {}
    uint64_t size() const override { return bytes_.size(); }
    int64_t read_at(uint64_t offset, std::span<uint8_t> out) override {
        if (offset >= bytes_.size()) return 0;
        size_t n = std::min(out.size(), size_t(bytes_.size() - offset));
        if (n == 0) return 0;
        std::memcpy(out.data(), bytes_.data() + offset, n);
        return int64_t(n);
    }

private:
    Bytes bytes_;
};

}  // namespace velkor::plat
