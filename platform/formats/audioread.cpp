// An audio file (WAV, FLAC, OGG and whatever else libsndfile reads) as a
// recording: its first channel, full scale +-1, at its sample rate. The
// length and rate come from the header; the samples through libsndfile's
// seeking reads, from whatever source holds the bytes.
#include <sndfile.h>

#include <cmath>
#include <memory>
#include <numeric>
#include <string>
#include <vector>

#include "formats/audio.h"
#include "formats/quietstderr.h"
#include "formats/stream.h"

namespace velkor::plat {
namespace {

// The bytes as libsndfile reads them.
struct Cursor {
    std::unique_ptr<ByteSource> bytes;
    sf_count_t at = 0;
};

sf_count_t io_length(void* user) { return sf_count_t(static_cast<Cursor*>(user)->bytes->size()); }

sf_count_t io_seek(sf_count_t offset, int whence, void* user) {
    Cursor& c = *static_cast<Cursor*>(user);
    sf_count_t base = whence == SEEK_CUR ? c.at : whence == SEEK_END ? sf_count_t(c.bytes->size()) : 0;
    sf_count_t to = 0;
    if (__builtin_add_overflow(base, offset, &to) || to < 0) return -1;
    c.at = to;
    return c.at;
}

sf_count_t io_read(void* into, sf_count_t count, void* user) {
    Cursor& c = *static_cast<Cursor*>(user);
    if (count <= 0) return 0;
    int64_t n = c.bytes->read_at(uint64_t(c.at), std::span<uint8_t>(static_cast<uint8_t*>(into), size_t(count)));
    if (n <= 0) return 0;
    c.at += n;
    return n;
}

sf_count_t io_tell(void* user) { return static_cast<Cursor*>(user)->at; }

struct SndCloser {
    void operator()(SNDFILE* f) const { sf_close(f); }
};

// libsndfile's name of a major format or of a codec.
std::string format_name(int format) {
    SF_FORMAT_INFO fi{};
    fi.format = format;
    if (sf_command(nullptr, SFC_GET_FORMAT_INFO, &fi, sizeof fi) != 0 || !fi.name) return "format " + std::to_string(format);
    return fi.name;
}

class AudioStream final : public SampleStream {
public:
    // Discarding what lies between is cheaper than a seek up to this far,
    // and decodes every frame as a read from the start would.
    static constexpr uint64_t read_over = 1 << 16;

    bool open(std::unique_ptr<ByteSource> bytes, std::string& error) {
        cursor_.bytes = std::move(bytes);
        SF_VIRTUAL_IO io{io_length, io_seek, io_read, nullptr, io_tell};
        SF_INFO info{};
        {
            // The decoders' own notes; what failed is said in error. Not
            // around the reads: they run beside the rest of the run, whose
            // standard error must stay where it is.
            QuietStderr quiet;
            snd_.reset(sf_open_virtual(&io, SFM_READ, &info, &cursor_));
        }
        if (!snd_ || info.channels < 1) {
            error = bad::unknown;
            return false;
        }
        if (info.samplerate <= 0) {
            error = info.samplerate == 0 ? bad::zero_rate : bad::no_rate;
            return false;
        }
        if (info.frames <= 0 || info.frames == SF_COUNT_MAX) {
            error = bad::no_samples;
            return false;
        }
        channels_ = size_t(info.channels);
        count_ = uint64_t(info.frames);
        uint64_t g = std::gcd(uint64_t(info.samplerate), uint64_t(1000000));
        rate_samples_ = uint64_t(info.samplerate) / g;
        rate_per_us_ = 1000000 / g;
        frames_.resize(block * channels_);
        description_ = "format: " + format_name(info.format & SF_FORMAT_TYPEMASK) + ", " +
                       format_name(info.format & SF_FORMAT_SUBMASK) + "\nchannel: 1 of " +
                       std::to_string(channels_) + " (the first)";
        return true;
    }

    bool read(uint64_t first, std::span<float> out, std::string& error) override {
        if (first != at_ && !(first > at_ && first - at_ <= read_over)) {
            if (sf_seek(snd_.get(), sf_count_t(first), SEEK_SET) < 0) return failed(first, error);
            at_ = first;
        }
        while (at_ < first) {  // read over what lies between
            sf_count_t over = sf_count_t(std::min<uint64_t>(block, first - at_));
            sf_count_t got = sf_readf_float(snd_.get(), frames_.data(), over);
            if (got <= 0) return failed(at_, error);
            at_ += uint64_t(got);
        }
        size_t done = 0;
        while (done < out.size()) {
            sf_count_t want = sf_count_t(std::min<size_t>(block, out.size() - done));
            sf_count_t got = sf_readf_float(snd_.get(), frames_.data(), want);
            if (got <= 0) return failed(at_, error);
            for (sf_count_t n = 0; n < got; ++n) {
                float v = frames_[size_t(n) * channels_];
                if (!std::isfinite(v)) {
                    error = "sample " + std::to_string(at_ + uint64_t(n)) + " is not a finite number";
                    return false;
                }
                out[done + size_t(n)] = v;
            }
            done += size_t(got);
            at_ += uint64_t(got);
        }
        return true;
    }

private:
    static constexpr size_t block = 4096;

    bool failed(uint64_t at, std::string& error) {
        std::string why = cursor_.bytes->fault();
        error = "cannot read sample " + std::to_string(at) + " of " + std::to_string(count_) + ": " +
                (why.empty() ? std::string(sf_strerror(snd_.get())) : why);
        at_ = ~uint64_t(0);  // wherever libsndfile stopped: seek next time
        return false;
    }

    Cursor cursor_;
    std::unique_ptr<SNDFILE, SndCloser> snd_;
    size_t channels_ = 1;
    uint64_t at_ = 0;
    std::vector<float> frames_;
};

}  // namespace

std::unique_ptr<SampleStream> open_audio(std::unique_ptr<ByteSource> bytes, std::string& error) {
    auto s = std::make_unique<AudioStream>();
    if (!s->open(std::move(bytes), error)) return nullptr;
    return s;
}

std::optional<Recording> read_audio(Bytes file, std::string& error) {
    QuietStderr quiet;  // the decoders' own notes; what failed is said in error
    auto s = open_audio(std::make_unique<MemoryBytes>(file), error);
    return s ? read_whole(*s, error) : std::nullopt;
}

}  // namespace velkor::plat
