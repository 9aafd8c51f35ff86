// An audio file (WAV, FLAC, OGG and whatever else libsndfile reads) as a
// recording: its first channel, full scale +-1, at its sample rate. Read from
// memory through libsndfile's virtual I/O.
#include <sndfile.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <numeric>
#include <string>
#include <vector>

#include "formats/audio.h"
#include "formats/quietstderr.h"

namespace velkor::plat {
namespace {

// The file's bytes as libsndfile reads them.
struct Memory {
    Bytes bytes;
    sf_count_t at = 0;
};

sf_count_t mem_length(void* user) { return sf_count_t(static_cast<Memory*>(user)->bytes.size()); }

sf_count_t mem_seek(sf_count_t offset, int whence, void* user) {
    Memory& m = *static_cast<Memory*>(user);
    sf_count_t size = sf_count_t(m.bytes.size());
    sf_count_t base = whence == SEEK_CUR ? m.at : whence == SEEK_END ? size : 0;
    sf_count_t to = 0;
    if (__builtin_add_overflow(base, offset, &to) || to < 0) return -1;
    m.at = to;
    return m.at;
}

sf_count_t mem_read(void* into, sf_count_t count, void* user) {
    Memory& m = *static_cast<Memory*>(user);
    sf_count_t size = sf_count_t(m.bytes.size());
    if (count <= 0 || m.at >= size) return 0;
    sf_count_t n = std::min(count, size - m.at);
    std::copy_n(m.bytes.data() + m.at, n, static_cast<uint8_t*>(into));
    m.at += n;
    return n;
}

sf_count_t mem_tell(void* user) { return static_cast<Memory*>(user)->at; }

struct SndCloser {
    void operator()(SNDFILE* f) const { sf_close(f); }
};

}  // namespace

std::optional<Recording> read_audio(Bytes file, std::string& error) {
    QuietStderr quiet;  // the decoders' own notes; what failed is said in error
    Memory mem{file};
    SF_VIRTUAL_IO io{mem_length, mem_seek, mem_read, nullptr, mem_tell};
    SF_INFO info{};
    std::unique_ptr<SNDFILE, SndCloser> snd(sf_open_virtual(&io, SFM_READ, &info, &mem));
    if (!snd || info.channels < 1) {
        error = bad::unknown;
        return std::nullopt;
    }
    Recording rec;
    if (info.samplerate <= 0) {
        error = info.samplerate == 0 ? bad::zero_rate : bad::no_rate;
        return std::nullopt;
    }
    uint64_t g = std::gcd(uint64_t(info.samplerate), uint64_t(1000000));
    rec.rate_samples = uint64_t(info.samplerate) / g;
    rec.rate_per_us = 1000000 / g;

    // Frames a block at a time; only the first channel of each is kept.
    constexpr sf_count_t block = 4096;
    std::vector<float> frames(size_t(block) * size_t(info.channels));
    for (;;) {
        sf_count_t got = sf_readf_float(snd.get(), frames.data(), block);
        if (got <= 0) break;
        if (rec.samples.size() + uint64_t(got) > max_recording_samples) {
            error = "more than " + std::to_string(max_recording_samples) + " samples";
            return std::nullopt;
        }
        for (sf_count_t n = 0; n < got; ++n) {
            float v = frames[size_t(n) * size_t(info.channels)];
            if (!std::isfinite(v)) {
                error = "sample " + std::to_string(rec.samples.size()) + " is not a finite number";
                return std::nullopt;
            }
            rec.samples.push_back(v);
        }
    }
    if (rec.samples.empty()) {
        error = bad::no_samples;
        return std::nullopt;
    }
    return rec;
}

}  // namespace velkor::plat
