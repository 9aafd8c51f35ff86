#include "formats/srzipscan.h"

#include <climits>

#include "formats/ziprecords.h"

namespace velkor::plat {

uint64_t chunk_number(std::string_view name, std::string_view prefix) {
    // Every entry of a long session passes here at the start: digits by hand,
    // and the prefix's last byte first, where the names of sigrok's members
    // differ soonest from the last digit of K on ("analog-1-12-" against
    // "analog-1-1-").
    const size_t n = prefix.size();
    if (n == 0 || name.size() <= n || name.size() > n + 10 || name[n - 1] != prefix[n - 1] || name[n] == '0')
        return 0;
    for (size_t k = n - 1; k-- > 0;)
        if (name[k] != prefix[k]) return 0;
    uint64_t m = 0;
    for (char ch : name.substr(n)) {
        if (ch < '0' || ch > '9') return 0;
        m = m * 10 + uint64_t(ch - '0');
    }
    return m <= uint64_t(INT_MAX) ? m : 0;
}

ChunkScan::Fault chunk_fault(const ZipEntry& e, uint64_t size) {
    using Fault = ChunkScan::Fault;
    if (e.encrypted() || !e.readable_method()) return Fault::unreadable;
    if (e.local > size || size - e.local < zip_record::local_size ||
        size - e.local - zip_record::local_size < e.compressed)
        return Fault::past_end;
    return Fault::none;
}

ChunkScan scan_chunks(ByteSource& bytes, const ZipDirectory& dir, std::string_view base,
                      const std::optional<std::string>& logic, uint64_t stride) {
    using Fault = ChunkScan::Fault;
    ChunkScan s;
    ZipDirectoryWalk w(bytes, dir, 1 << 18);
    const uint64_t size = bytes.size(), end = dir.offset + dir.size;
    const std::string prefix = std::string(base) + "-";
    const std::string logic_first = logic ? *logic + "-1" : std::string();
    uint64_t next = 1, chunks = 0, entries = 0;
    auto refuse = [&](Fault f, const ZipEntry& e) {
        s.fault = f;
        s.member = e.name;
        s.entry = e;
        s.entry.name = {};
        return s;
    };
    ZipEntry e;
    for (uint64_t at = dir.offset; at < end; at = e.next, ++entries) {
        if (!w.read(at, e)) {
            s.fault = w.stopped() ? Fault::stopped : Fault::damaged;
            return s;
        }
        if (e.name == base) {
            if (!s.whole) {
                if (Fault f = chunk_fault(e, size); f != Fault::none) return refuse(f, e);
                s.whole = e;
                s.whole->name = {};
            }
            continue;
        }
        if (logic && e.name == *logic) s.logic_whole = true;
        if (logic && e.name == logic_first) s.logic_chunked = true;
        const uint64_t m = chunk_number(e.name, prefix);
        if (!m || !s.in_order || m < next) continue;  // not a chunk, or one already taken
        if (m > next) {
            s.in_order = false;
            continue;
        }
        if (Fault f = chunk_fault(e, size); f != Fault::none) return refuse(f, e);
        s.chunks = next++;
        const uint64_t n = e.size / 4;
        if (!n) continue;
        if (chunks % stride == 0) s.marks.push_back(ChunkMark{at, s.samples, chunks});
        ++chunks;
        if (__builtin_add_overflow(s.samples, n, &s.samples)) {
            s.fault = Fault::too_many;
            return s;
        }
    }
    // An end record without zip64 holds the count's low 16 bits only, as
    // other zip tools write more entries than that without it.
    if (dir.zip64 ? entries != dir.entries : (entries & 0xFFFF) != dir.entries) s.fault = Fault::damaged;
    return s;
}

}  // namespace velkor::plat
