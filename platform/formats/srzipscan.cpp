#include "formats/srzipscan.h"

#include <algorithm>
#include <cstring>
#include <thread>

namespace velkor::plat {
namespace {

struct Part {
    uint64_t from = 0, to = 0;  // walks the entries that start in [from, to)
    uint64_t end = 0;           // the first entry at or past to
    uint64_t entries = 0, chunks = 0, samples = 0;
    uint64_t first_number = 0, last_number = 0;
    std::vector<ChunkMark> marks;  // ordinal and first counted within the part
    bool ok = false;
};

void walk(ByteSource& bytes, const ZipDirectory& dir, std::string_view prefix, uint64_t stride, Part& p) {
    ZipDirectoryWalk w(bytes, dir);
    const uint64_t size = bytes.size();
    ZipEntry e;
    uint64_t at = p.from;
    while (at < p.to) {
        if (!w.read(at, e)) return;
        ++p.entries;
        if (uint64_t m = chunk_number(e.name, prefix)) {
            if (e.encrypted() || !e.readable_method()) return;
            if (e.local > size || size - e.local < 30 || size - e.local - 30 < e.compressed) return;
            if (m <= p.last_number) return;
            if (!p.first_number) p.first_number = m;
            p.last_number = m;
            if (const uint64_t s = e.size / 4) {
                if (p.chunks % stride == 0) p.marks.push_back(ChunkMark{at, p.samples, p.chunks});
                ++p.chunks;
                if (__builtin_add_overflow(p.samples, s, &p.samples)) return;
            }
        }
        at = e.next;
    }
    p.end = at;
    p.ok = true;
}

// The first entry signature at or after from, before to; to when none.
uint64_t first_signature(ByteSource& bytes, uint64_t from, uint64_t to) {
    static constexpr uint8_t sig[4] = {'P', 'K', 1, 2};
    std::vector<uint8_t> buf(1 << 16);
    for (uint64_t at = from; at < to;) {
        const size_t n = size_t(std::min<uint64_t>(buf.size(), to - at + 3));
        if (bytes.read_at(at, std::span<uint8_t>(buf.data(), n)) != int64_t(n)) return to;
        for (size_t k = 0; k + 4 <= n; ++k)
            if (std::memcmp(buf.data() + k, sig, 4) == 0 && at + k < to) return at + k;
        at += n - 3;
    }
    return to;
}

}  // namespace

uint64_t chunk_number(std::string_view name, std::string_view prefix) {
    // Every entry of a long session passes here at the start: digits by hand,
    // and the prefix's last byte first, where the names of sigrok's members
    // differ soonest from the last digit of K on ("analog-1-12-" against
    // "analog-1-1-").
    const size_t n = prefix.size();
    if (n == 0 || name.size() <= n || name.size() > n + 19 || name[n - 1] != prefix[n - 1]) return 0;
    for (size_t k = n - 1; k-- > 0;)
        if (name[k] != prefix[k]) return 0;
    uint64_t m = 0;
    for (char ch : name.substr(n)) {
        if (ch < '0' || ch > '9') return 0;
        m = m * 10 + uint64_t(ch - '0');
    }
    return m;
}

std::optional<ChunkScan> scan_in_parts(ByteSource& bytes, const ZipDirectory& dir, std::string_view prefix,
                                       uint64_t stride, unsigned parts) {
    parts = std::max(parts, 1u);
    const uint64_t end = dir.offset + dir.size;
    std::vector<Part> part(parts);
    for (unsigned k = 0; k < parts; ++k) {
        part[k].from = dir.offset + dir.size * k / parts;
        part[k].to = k + 1 < parts ? dir.offset + dir.size * (k + 1) / parts : end;
    }
    {
        std::vector<std::jthread> threads;
        for (unsigned k = 1; k < parts; ++k)
            threads.emplace_back([&, k] {
                Part& p = part[k];
                p.from = first_signature(bytes, p.from, p.to);
                walk(bytes, dir, prefix, stride, p);
            });
        walk(bytes, dir, prefix, stride, part[0]);
    }
    ChunkScan scan;
    uint64_t entries = 0, chunks = 0, last = 0;
    for (unsigned k = 0; k < parts; ++k) {
        const Part& p = part[k];
        if (!p.ok || (k > 0 && part[k - 1].end != p.from)) return std::nullopt;
        if (p.first_number && p.first_number <= last) return std::nullopt;
        if (p.last_number) last = p.last_number;
        for (const ChunkMark& m : p.marks) scan.marks.push_back(ChunkMark{m.at, scan.samples + m.first, chunks + m.ordinal});
        if (__builtin_add_overflow(scan.samples, p.samples, &scan.samples)) return std::nullopt;
        entries += p.entries;
        chunks += p.chunks;
    }
    if (part.back().end != end || entries != dir.entries) return std::nullopt;
    return scan;
}

}  // namespace velkor::plat
