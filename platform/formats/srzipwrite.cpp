// A frame as a sigrok session. The archive is built in memory and its bytes
// handed back, so the file itself is created and written as the frame's
// other files are (new, whole, or not at all).
#include "formats/srzip.h"

#include <zip.h>

#include <array>
#include <cstdio>
#include <cstring>
#include <memory>

namespace velkor::plat {
namespace {

struct SourceFree {
    void operator()(zip_source_t* s) const { zip_source_free(s); }
};
using Source = std::unique_ptr<zip_source_t, SourceFree>;

std::string metadata(const FrameColumns& cols) {
    // The reader makes the channels when it reaches "total analog", so the
    // channel's name must come after it.
    char text[160];
    std::snprintf(text, sizeof text,
                  "[global]\nsigrok version=0.5.2\n\n"
                  "[device 1]\nsamplerate=%llu Hz\ntotal analog=1\nanalog1=CH1\n",
                  static_cast<unsigned long long>(frame_samplerate(cols)));
    return text;
}

// sigrok reads the floats in its own host's byte order, so a session written
// on one machine and read on another agrees only by convention: they are
// written little-endian here explicitly, the order of the PCs sigrok runs on.
std::string samples(const FrameColumns& cols) {
    std::string out;
    out.reserve(FrameColumns::count * 4);
    for (int x = 0; x < FrameColumns::count; ++x) {
        float v = float(cols.volts(x));
        uint32_t bits;
        std::memcpy(&bits, &v, sizeof bits);
        for (int b = 0; b < 4; ++b) out += char((bits >> (8 * b)) & 0xFF);
    }
    return out;
}

bool add(zip_t* za, const char* name, const std::string& bytes, std::string& error) {
    zip_source_t* s = zip_source_buffer(za, bytes.data(), bytes.size(), 0);
    if (!s || zip_file_add(za, name, s, ZIP_FL_ENC_UTF_8) < 0) {
        error = std::string("session file: ") + zip_strerror(za);
        if (s) zip_source_free(s);
        return false;
    }
    return true;
}

bool read_back(zip_source_t* src, std::string& out, std::string& error) {
    zip_stat_t st;
    zip_stat_init(&st);
    if (zip_source_stat(src, &st) < 0 || !(st.valid & ZIP_STAT_SIZE) || zip_source_open(src) < 0) {
        error = std::string("session file: ") + zip_error_strerror(zip_source_error(src));
        return false;
    }
    out.resize(size_t(st.size));
    zip_int64_t n = zip_source_read(src, out.data(), st.size);
    zip_source_close(src);
    if (n != zip_int64_t(st.size)) {
        error = "session file: cannot read back the archive";
        return false;
    }
    return true;
}

}  // namespace

uint64_t frame_samplerate(const FrameColumns& cols) {
    return uint64_t((1'000'000 + cols.period_us / 2) / cols.period_us);
}

bool encode_srzip(const FrameColumns& cols, std::string& out, std::string& error) {
    // Kept alive until zip_close reads them.
    const std::array<std::pair<const char*, std::string>, 3> members{{
        {"version", "2"},
        {"metadata", metadata(cols)},
        {"analog-1-1-1", samples(cols)},
    }};
    zip_error_t ze;
    zip_error_init(&ze);
    Source src(zip_source_buffer_create(nullptr, 0, 0, &ze));
    if (!src) {
        error = std::string("session file: ") + zip_error_strerror(&ze);
        zip_error_fini(&ze);
        return false;
    }
    zip_t* za = zip_open_from_source(src.get(), ZIP_TRUNCATE, &ze);
    if (!za) {
        error = std::string("session file: ") + zip_error_strerror(&ze);
        zip_error_fini(&ze);
        return false;
    }
    zip_error_fini(&ze);
    zip_source_keep(src.get());  // the archive gives it up on close; the bytes stay in it
    for (const auto& [name, bytes] : members) {
        if (!add(za, name, bytes, error)) {
            zip_discard(za);
            return false;
        }
    }
    if (zip_close(za) < 0) {
        error = std::string("session file: ") + zip_strerror(za);
        zip_discard(za);
        return false;
    }
    return read_back(src.get(), out, error);
}

}  // namespace velkor::plat
