#include "formats/srzipscan.h"

#include <algorithm>
#include <cstring>
#include <limits>
#include <thread>

#include "formats/ziprecords.h"

namespace velkor::plat {
namespace {

struct Part {
    uint64_t from = 0, to = 0;  // walks the entries that start in [from, to), at most `most` of them
    uint64_t most = std::numeric_limits<uint64_t>::max();
    uint64_t end = 0;           // where the walk ended: the first entry at or past to
    uint64_t entries = 0, chunks = 0;
    uint64_t first_number = 0, last_number = 0;
    ChunkScan scan;             // ordinals and first samples counted within the part
    size_t block = 1 << 16;     // the directory read at a time
};

void walk(ByteSource& bytes, const ZipDirectory& dir, std::string_view prefix, uint64_t stride, Part& p) {
    using Fault = ChunkScan::Fault;
    ZipDirectoryWalk w(bytes, dir, p.block);
    const uint64_t size = bytes.size();
    ChunkScan& s = p.scan;
    ZipEntry e;
    uint64_t at = p.from;
    for (; at < p.to && p.entries < p.most; at = e.next, ++p.entries) {
        if (!w.read(at, e)) {
            s.fault = Fault::damaged;
            return;
        }
        const uint64_t m = chunk_number(e.name, prefix);
        if (!m) continue;
        if (e.encrypted() || !e.readable_method() || e.local > size || size - e.local < zip_record::local_size ||
            size - e.local - zip_record::local_size < e.compressed) {
            s.fault = e.encrypted() || !e.readable_method() ? Fault::unreadable : Fault::past_end;
            s.member = e.name;
            s.entry = e;
            s.entry.name = {};
            return;
        }
        if (m <= p.last_number) s.in_order = false;
        if (!p.first_number) p.first_number = m;
        p.last_number = m;
        const uint64_t n = e.size / 4;
        if (!s.in_order || !n) continue;
        if (p.chunks % stride == 0) s.marks.push_back(ChunkMark{at, s.samples, p.chunks});
        ++p.chunks;
        if (__builtin_add_overflow(s.samples, n, &s.samples)) {
            s.fault = Fault::too_many;
            return;
        }
    }
    p.end = at;
}

// The first entry signature at or after from, before to; to when none.
uint64_t first_signature(ByteSource& bytes, uint64_t from, uint64_t to) {
    const uint8_t sig[4] = {uint8_t(zip_record::entry), uint8_t(zip_record::entry >> 8),
                            uint8_t(zip_record::entry >> 16), uint8_t(zip_record::entry >> 24)};
    std::vector<uint8_t> buf(1 << 12);
    for (uint64_t at = from; at < to;) {
        const size_t n = size_t(std::min<uint64_t>(buf.size(), to - at + 3));
        if (bytes.read_at(at, std::span<uint8_t>(buf.data(), n)) != int64_t(n)) return to;
        for (size_t k = 0; k + 4 <= n; ++k)
            if (std::memcmp(buf.data() + k, sig, 4) == 0 && at + k < to) return at + k;
        at += n - 3;
    }
    return to;
}

// The parts as one, or false where they cannot be taken.
bool join(const std::vector<Part>& part, const ZipDirectory& dir, ChunkScan& scan) {
    uint64_t entries = 0, chunks = 0, last = 0;
    for (size_t k = 0; k < part.size(); ++k) {
        const Part& p = part[k];
        if (p.scan.fault != ChunkScan::Fault::none || !p.scan.in_order) return false;
        if (k > 0 && part[k - 1].end != p.from) return false;
        if (p.first_number && p.first_number <= last) return false;
        if (p.last_number) last = p.last_number;
        for (const ChunkMark& m : p.scan.marks)
            scan.marks.push_back(ChunkMark{m.at, scan.samples + m.first, chunks + m.ordinal});
        if (__builtin_add_overflow(scan.samples, p.scan.samples, &scan.samples)) return false;
        entries += p.entries;
        chunks += p.chunks;
    }
    return part.back().end == dir.offset + dir.size && entries == dir.entries;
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

ChunkScan scan_chunks(ByteSource& bytes, const ZipDirectory& dir, std::string_view prefix, uint64_t stride,
                      unsigned parts) {
    const uint64_t end = dir.offset + dir.size;
    if (parts > 1) {
        std::vector<Part> part(parts);
        for (unsigned k = 0; k < parts; ++k) {
            part[k].from = dir.offset + dir.size * k / parts;
            part[k].to = k + 1 < parts ? dir.offset + dir.size * (k + 1) / parts : end;
            // Small reads: the parts' buffers are all held at once.
            part[k].block = 1 << 14;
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
        scan.parts = parts;
        if (join(part, dir, scan)) return scan;
    }
    // One walk, of as many entries as the end record gives.
    Part whole;
    whole.from = dir.offset;
    whole.to = end;
    whole.most = dir.entries;
    walk(bytes, dir, prefix, stride, whole);
    if (whole.scan.fault == ChunkScan::Fault::none && whole.entries < dir.entries) whole.scan.fault = ChunkScan::Fault::damaged;
    return std::move(whole.scan);
}

}  // namespace velkor::plat
