// A recording read a block at a time: what it is (its length and rate) comes
// from its header or directory when it is opened, before any sample is read;
// its samples come as they are asked for, in any order, so that a replay of
// any length needs no more memory than the block it asks for.
#pragma once

#include <algorithm>
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>

#include "formats/bytesource.h"
#include "formats/samples.h"

namespace velkor::plat {

class SampleStream {
public:
    virtual ~SampleStream() = default;
    // Samples in the file: at least one.
    uint64_t count() const { return count_; }
    // As Recording's: `rate_samples` every `rate_per_us` microseconds, not zero.
    uint64_t rate_samples() const { return rate_samples_; }
    uint64_t rate_per_us() const { return rate_per_us_; }
    // Samples first, first + 1, ... into out (first + out.size() <= count()),
    // as Recording's samples; false and one line in error when they cannot be
    // read (the file shrank, a sample is not a number). Reading on from where
    // the last read ended is the cheap way; anywhere else costs a seek.
    virtual bool read(uint64_t first, std::span<float> out, std::string& error) = 0;
    // What the file is and where its samples come from, as two lines
    // "format: ..." and "channel: ...", for a user who asks.
    const std::string& description() const { return description_; }

protected:
    std::string description_;
    uint64_t count_ = 0;
    uint64_t rate_samples_ = 0;
    uint64_t rate_per_us_ = 1;
};

// Opens a stream over bytes, reading only its header or directory; nothing
// and one line in error when they are no recording it can replay.
using StreamOpener = std::unique_ptr<SampleStream> (*)(std::unique_ptr<ByteSource> bytes, std::string& error);

// All of a stream's samples, for the readers that take a file whole.
inline std::optional<Recording> read_whole(SampleStream& s, std::string& error) {
    if (s.count() > max_recording_samples) {
        error = "more than " + std::to_string(max_recording_samples) + " samples";
        return std::nullopt;
    }
    Recording rec;
    rec.rate_samples = s.rate_samples();
    rec.rate_per_us = s.rate_per_us();
    // A block at a time, so that a directory that promises more than the
    // file holds costs no more memory than the file.
    constexpr uint64_t block = 65536;
    for (uint64_t at = 0; at < s.count(); at += block) {
        size_t n = size_t(std::min(block, s.count() - at));
        rec.samples.resize(size_t(at) + n);
        if (!s.read(at, std::span<float>(rec.samples).subspan(size_t(at), n), error)) return std::nullopt;
    }
    return rec;
}

}  // namespace velkor::plat
