// A frame as a sigrok session. The archive is built in memory and its bytes
// handed back, so the file itself is created and written as the frame's
// other files are (new, whole, or not at all). Three small members need none
// of zip's later parts (zip64, data descriptors, encryption): the records are
// written here and zlib only deflates and checksums.
#include "formats/srzip.h"

#include <zlib.h>

#include <algorithm>
#include <array>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <string_view>

#include "formats/ziprecords.h"

namespace velkor::plat {
namespace {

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

// Every number in a zip record is little-endian.
void put16(std::string& out, uint32_t v) {
    out += char(v & 0xFF);
    out += char((v >> 8) & 0xFF);
}
void put32(std::string& out, uint32_t v) {
    put16(out, v & 0xFFFF);
    put16(out, v >> 16);
}

constexpr uint32_t method_stored = 0, method_deflated = 8;
constexpr uint32_t version_needed = 20;            // 2.0: deflate, nothing later
constexpr uint32_t version_made_by = 3 << 8 | 20;  // Unix, so the attributes below mean a mode
constexpr uint32_t flag_utf8 = 1 << 11;
constexpr uint32_t flag_max_deflate = 1 << 1;  // what the level was, for a reader that shows it
constexpr uint32_t unix_regular_rw = 0100666u << 16;

struct Member {
    Member(std::string_view n, std::string_view b) : name(n), bytes(b) {}
    std::string_view name;
    std::string_view bytes;
    uint32_t crc = 0;
    uint32_t method = method_stored;
    uint32_t flags = flag_utf8;
    std::string packed;
    uint32_t offset = 0;  // of its local header
};

bool fail(std::string& error, const char* what, int rc, const z_stream* z) {
    error = std::string("session file: ") + what + ": " + (z && z->msg ? z->msg : zError(rc));
    return false;
}

// Raw deflate (no zlib header or trailer: zip keeps its own CRC), all at once.
bool deflate_member(Member& m, std::string& error) {
    m.crc = uint32_t(crc32(crc32(0, Z_NULL, 0), reinterpret_cast<const Bytef*>(m.bytes.data()), uInt(m.bytes.size())));
    if (m.bytes.empty()) return true;  // stored: nothing to pack
    z_stream z{};
    int rc = deflateInit2(&z, Z_BEST_COMPRESSION, Z_DEFLATED, -15, 8, Z_DEFAULT_STRATEGY);
    if (rc != Z_OK) return fail(error, "cannot start deflate", rc, &z);
    m.packed.resize(deflateBound(&z, uLong(m.bytes.size())));
    z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(m.bytes.data()));
    z.avail_in = uInt(m.bytes.size());
    z.next_out = reinterpret_cast<Bytef*>(m.packed.data());
    z.avail_out = uInt(m.packed.size());
    rc = deflate(&z, Z_FINISH);
    if (rc != Z_STREAM_END) {
        fail(error, "cannot deflate", rc == Z_OK ? Z_BUF_ERROR : rc, &z);
        deflateEnd(&z);
        return false;
    }
    m.packed.resize(z.total_out);
    rc = deflateEnd(&z);
    if (rc != Z_OK) return fail(error, "cannot end deflate", rc, nullptr);
    m.method = method_deflated;
    m.flags |= flag_max_deflate;
    return true;
}

// The moment of the save as DOS keeps it: local time, two-second steps,
// years 1980 to 2107 only.
struct DosStamp {
    uint32_t time = 0;
    uint32_t date = 1 << 5 | 1;  // 1980-01-01 00:00:00
};
DosStamp dos_now() {
    DosStamp s;
    std::time_t now = std::time(nullptr);
    std::tm t{};
    if (now == std::time_t(-1) || !localtime_r(&now, &t) || t.tm_year < 80) return s;
    if (t.tm_year > 207) {
        t = std::tm{};
        t.tm_year = 207, t.tm_mon = 11, t.tm_mday = 31, t.tm_hour = 23, t.tm_min = 59, t.tm_sec = 58;
    }
    s.time = uint32_t(t.tm_hour) << 11 | uint32_t(t.tm_min) << 5 | uint32_t(std::min(t.tm_sec, 59)) / 2;
    s.date = uint32_t(t.tm_year - 80) << 9 | uint32_t(t.tm_mon + 1) << 5 | uint32_t(t.tm_mday);
    return s;
}

// The fields the local header and the directory entry share, from "version
// needed" to the extra field's length.
void common_fields(std::string& out, const Member& m, DosStamp when) {
    put16(out, version_needed);
    put16(out, m.flags);
    put16(out, m.method);
    put16(out, when.time);
    put16(out, when.date);
    put32(out, m.crc);
    put32(out, uint32_t(m.packed.size()));
    put32(out, uint32_t(m.bytes.size()));
    put16(out, uint32_t(m.name.size()));
    put16(out, 0);  // no extra field
}

}  // namespace

uint64_t frame_samplerate(const FrameColumns& cols) {
    return uint64_t((1'000'000 + cols.period_us / 2) / cols.period_us);
}

bool encode_srzip(const FrameColumns& cols, std::string& out, std::string& error) {
    const std::string meta = metadata(cols), analog = samples(cols);
    std::array<Member, 3> members{{{"version", "2"}, {"metadata", meta}, {"analog-1-1-1", analog}}};
    for (Member& m : members) {
        if (!deflate_member(m, error)) return false;
        if (m.method == method_stored) m.packed = m.bytes;
    }
    const DosStamp when = dos_now();

    std::string zip;
    for (Member& m : members) {
        m.offset = uint32_t(zip.size());
        put32(zip, zip_record::local);
        common_fields(zip, m, when);
        zip += m.name;
        zip += m.packed;
    }
    const uint32_t directory = uint32_t(zip.size());
    for (const Member& m : members) {
        put32(zip, zip_record::entry);
        put16(zip, version_made_by);
        common_fields(zip, m, when);
        put16(zip, 0);  // no comment
        put16(zip, 0);  // on the first (only) disk
        put16(zip, 0);  // no internal attributes
        put32(zip, unix_regular_rw);
        put32(zip, m.offset);
        zip += m.name;
    }
    const uint32_t directory_size = uint32_t(zip.size()) - directory;
    put32(zip, zip_record::end);
    put16(zip, 0);  // this disk
    put16(zip, 0);  // the directory's disk
    put16(zip, uint32_t(members.size()));
    put16(zip, uint32_t(members.size()));
    put32(zip, directory_size);
    put32(zip, directory);
    put16(zip, 0);  // no comment
    out = std::move(zip);
    return true;
}

}  // namespace velkor::plat
