/*
 * Finds a zip's central directory by searching the end of the file for an end record, reads the
 * directory entry by entry, and gives out a member's bytes. The path runs from find_zip_directory
 * to ZipDirectoryWalk::read, where each entry's next is the offset for the following call, and
 * then to ZipMemberReader: open, any number of reads, finish. Sizes and offsets from the file are
 * checked before use, mostly by subtracting after a comparison so that large 64-bit values cannot
 * wrap. A member's CRC is gathered by read but compared only in finish, so a caller that stops
 * earlier has unchecked bytes.
 */
#include "formats/zipread.h"

#include <algorithm>
#include <cstring>

#include "formats/ziprecords.h"

namespace velkor::plat {
namespace {

// The fixed parts of the records, before any name, extra field or comment.
constexpr size_t end_size = 22, locator_size = 20, end64_size = 56, entry_size = 46;
// The comment's length is a 16-bit field, which bounds how far back the end record can lie.
constexpr size_t max_comment = 0xFFFF;

// Built from single bytes, so neither the host's byte order nor the pointer's alignment matters.
uint16_t le16(const uint8_t* p) { return uint16_t(p[0] | p[1] << 8); }
uint32_t le32(const uint8_t* p) { return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24; }
uint64_t le64(const uint8_t* p) { return uint64_t(le32(p)) | uint64_t(le32(p + 4)) << 32; }

// A short read fails just as an error does.
bool read_exact(ByteSource& bytes, uint64_t at, std::span<uint8_t> out) {
    return bytes.read_at(at, out) == int64_t(out.size());
}

// The zip64 end record that the locator just before the end record points
// to, over the end record's fields.
bool read_end64(ByteSource& bytes, uint64_t end_at, ZipDirectory& dir, uint64_t& records_at) {
    // True with dir untouched means there is no zip64 locator and the plain record stands; false
    // means a locator whose record is missing or misplaced.
    if (end_at < locator_size) return true;
    uint8_t loc[locator_size];
    if (!read_exact(bytes, end_at - locator_size, loc) || le32(loc) != zip_record::locator) return true;
    uint64_t at = le64(loc + 8);
    uint8_t rec[end64_size];
    // The record must end at or before the locator. With the end record at 1000 the locator is at
    // 980, so the 56-byte record may start at 924 at the latest.
    if (at > end_at - locator_size || end_at - locator_size - at < end64_size || !read_exact(bytes, at, rec) ||
        le32(rec) != zip_record::end64)
        return false;
    dir.entries = le64(rec + 32);
    dir.size = le64(rec + 40);
    dir.offset = le64(rec + 48);
    // Moving records_at tells the caller that the archive is zip64, and which record the directory
    // must lie before.
    records_at = at;
    return true;
}

}  // namespace

std::optional<ZipDirectory> find_zip_directory(ByteSource& bytes) {
    const uint64_t size = bytes.size();
    if (size < end_size) return std::nullopt;
    // The end record is the last thing in the file but its comment (and at
    // most that much more after it).
    const uint64_t from = size - std::min<uint64_t>(size, end_size + max_comment);
    std::vector<uint8_t> tail(size_t(size - from));
    if (!read_exact(bytes, from, tail)) return std::nullopt;
    // Runs forward, so the earliest record that passes every check wins. A failed check moves on
    // to the next byte, since the signature may turn up by chance in other data.
    for (size_t k = 0; k + end_size <= tail.size(); ++k) {
        const uint8_t* e = tail.data() + k;
        if (le32(e) != zip_record::end || k + end_size + le16(e + 20) > tail.size()) continue;
        // All ones is accepted because a zip64 archive may leave the real disk number to its zip64
        // record.
        if (le16(e + 4) != 0 && le16(e + 4) != 0xFFFF) continue;  // one of several disks
        ZipDirectory dir{le32(e + 16), le32(e + 12), le16(e + 10)};
        if (le16(e + 8) != le16(e + 10)) continue;  // this disk's count and the whole's differ
        uint64_t end_at = from + k, records_at = end_at;
        if (!read_end64(bytes, end_at, dir, records_at)) continue;
        dir.zip64 = records_at != end_at;
        // The directory must end at or before the records; a gap is allowed. Offset 900 and size
        // 92 pass with records at 1000.
        if (dir.offset > records_at || records_at - dir.offset < dir.size) continue;
        // An entry takes at least 46 bytes, so a directory of 92 bytes cannot hold three.
        if (dir.entries > dir.size / entry_size) continue;
        if (dir.size == 0 ? dir.entries != 0 : dir.size < entry_size) continue;
        if (dir.size > 0) {
            uint8_t sig[4];
            if (!read_exact(bytes, dir.offset, sig) || le32(sig) != zip_record::entry) continue;
        }
        return dir;
    }
    return std::nullopt;
}

// Each name carries its leading space, so the result can be appended as it is; an unlisted method
// adds nothing.
std::string zip_method_name(uint16_t method) {
    switch (method) {
    case 12: return " (bzip2)";
    case 14: return " (lzma)";
    case 93: return " (zstd)";
    case 95: return " (xz)";
    default: return "";
    }
}

// Loads from at onwards: a block, or need if that is larger, cut at the directory's end. With 100
// bytes left, a need of 46 loads all 100.
bool ZipDirectoryWalk::refill(uint64_t at, size_t need) {
    const uint64_t end = dir_.offset + dir_.size;
    if (at > end || end - at < need) return false;
    stopped_ = bytes_.stop_asked();
    if (stopped_) return false;
    buf_.resize(size_t(std::min<uint64_t>(end - at, std::max(need, block_))));
    buf_at_ = at;
    if (!read_exact(bytes_, at, buf_)) {
        // Emptied so that fill cannot take a failed read's contents for directory bytes.
        buf_.clear();
        return false;
    }
    return true;
}

bool ZipDirectoryWalk::read(uint64_t at, ZipEntry& e) {
    if (!fill(at, entry_size)) return false;
    const uint8_t* p = buf_.data() + (at - buf_at_);
    if (le32(p) != zip_record::entry) return false;
    const size_t name = le16(p + 28), extra = le16(p + 30), comment = le16(p + 32);
    const size_t whole = entry_size + name + extra + comment;
    // The variable lengths are known only from the fixed part, hence a second fill. It may replace
    // the buffer, so p must be worked out again.
    if (!fill(at, whole)) return false;
    p = buf_.data() + (at - buf_at_);
    e.flags = le16(p + 8);
    e.method = le16(p + 10);
    e.crc = le32(p + 16);
    e.compressed = le32(p + 20);
    e.size = le32(p + 24);
    e.local = le32(p + 42);
    e.name = std::string_view(reinterpret_cast<const char*>(p + entry_size), name);
    e.at = at;
    e.next = at + whole;
    // The zip64 field gives those of the three that are all ones, in this order.
    const bool zip64 = e.size == 0xFFFFFFFF || e.compressed == 0xFFFFFFFF || e.local == 0xFFFFFFFF;
    const uint8_t* x = p + entry_size + name;
    // With no field all ones, end equals x and the extra field is not looked at.
    for (const uint8_t* end = zip64 ? x + extra : x; end - x >= 4;) {
        const size_t len = le16(x + 2);
        if (size_t(end - x - 4) < len) return false;
        if (le16(x) == 1) {
            const uint8_t* v = x + 4;
            size_t left = len;
            // Only marked fields take up space: if size and compressed are marked but local is
            // not, size is the first 8 bytes and compressed the next 8.
            for (uint64_t* field : {&e.size, &e.compressed, &e.local}) {
                if (*field != 0xFFFFFFFF) continue;
                if (left < 8) return false;
                *field = le64(v);
                v += 8;
                left -= 8;
            }
        }
        x += 4 + len;
    }
    return true;
}

ZipMemberReader::~ZipMemberReader() {
    if (z_ready_) inflateEnd(&z_);
}

// Keeps the inflater and the input buffer, which the next open uses again.
void ZipMemberReader::close() {
    inflating_ = false;
    bytes_ = nullptr;
}

// A fault of the source comes first, since a failed read says nothing about the archive's state.
std::string ZipMemberReader::damaged(const std::string& why) const {
    const std::string fault = bytes_ ? bytes_->fault() : std::string();
    return fault.empty() ? "is damaged: " + why : "cannot be read: " + fault;
}

// Keeps a pointer to bytes, which must outlive the reading. Any method but 8 is treated as stored,
// so readable_method() has to be checked beforehand.
bool ZipMemberReader::open(ByteSource& bytes, const ZipEntry& entry, std::string& error) {
    close();
    bytes_ = &bytes;
    entry_ = entry;
    // The name points into the walk's buffer, which may change while this member is being read.
    entry_.name = {};
    in_ = out_ = 0;
    crc_ = uint32_t(crc32(0, nullptr, 0));
    ended_ = false;
    uint8_t head[zip_record::local_size];
    if (!read_exact(bytes, entry.local, head) || le32(head) != zip_record::local) {
        error = damaged("no local header where the directory points");
        return false;
    }
    // The name and extra lengths come from the local header, as its extra field may differ from
    // the directory's.
    data_ = entry.local + zip_record::local_size + le16(head + 26) + le16(head + 28);
    if (data_ > bytes.size() || bytes.size() - data_ < entry.compressed) {
        error = damaged("its data runs past the end of the file");
        return false;
    }
    if (entry.method == 8) {
        // One inflater for every member: a long session opens a member a
        // millisecond.
        if (!z_ready_) {
            z_ = z_stream{};
            // Negative window bits select raw deflate, without zlib's header and checksum, as zip
            // members hold it.
            if (inflateInit2(&z_, -MAX_WBITS) != Z_OK) {
                error = "cannot be inflated: out of memory";
                return false;
            }
            z_ready_ = true;
        } else if (inflateReset(&z_) != Z_OK) {
            error = "cannot be inflated: zlib's state is broken";
            return false;
        }
        // Drops input left from the previous member, so that the first inflate_some reads from
        // this one.
        z_.avail_in = 0;
        inflating_ = true;
        inbuf_.resize(1 << 14);
    } else if (entry.compressed != entry.size) {
        error = damaged("stored, yet its sizes differ");
        return false;
    }
    return true;
}

bool ZipMemberReader::refill(std::string& error) {
    // in_ counts bytes taken from the file, not those inflated: 20,000 compressed bytes come as
    // 16,384 and then 3,616.
    size_t n = size_t(std::min<uint64_t>(inbuf_.size(), entry_.compressed - in_));
    if (n == 0) {
        error = damaged("its compressed data ends early");
        return false;
    }
    if (!read_exact(*bytes_, data_ + in_, std::span<uint8_t>(inbuf_.data(), n))) {
        error = damaged("its data runs past the end of the file");
        return false;
    }
    in_ += n;
    z_.next_in = inbuf_.data();
    z_.avail_in = unsigned(n);
    return true;
}

bool ZipMemberReader::inflate_some(std::string& error) {
    // A long match may still give bytes with no input left.
    if (z_.avail_in == 0 && in_ < entry_.compressed && !refill(error)) return false;
    const int r = inflate(&z_, Z_NO_FLUSH);
    if (r == Z_STREAM_END) ended_ = true;
    else if (r != Z_OK) {
        // Callers give room for output, so Z_BUF_ERROR means that the input ran out.
        error = damaged(r == Z_BUF_ERROR ? "its compressed data ends early" : "its compressed data is not valid");
        return false;
    }
    return true;
}

bool ZipMemberReader::read(std::span<uint8_t> out, std::string& error) {
    if (!bytes_) {
        error = "cannot be read: not open";
        return false;
    }
    if (out.size() > entry_.size - out_) {
        error = damaged("it ends before the " + std::to_string(out_ + out.size()) + " bytes asked of it");
        return false;
    }
    if (out.empty()) return true;
    if (!inflating_) {
        if (!read_exact(*bytes_, data_ + out_, out)) {
            error = damaged("its data runs past the end of the file");
            return false;
        }
    } else {
        z_.next_out = out.data();
        z_.avail_out = unsigned(out.size());
        while (z_.avail_out > 0) {
            if (ended_) {
                error = damaged("its compressed data ends early");
                return false;
            }
            if (!inflate_some(error)) return false;
        }
    }
    // The CRC covers the bytes after inflating. out_ moves only on success and, for a stored
    // member, is also the position in its data.
    crc_ = uint32_t(crc32(crc_, out.data(), unsigned(out.size())));
    out_ += out.size();
    return true;
}

bool ZipMemberReader::finish(std::string& error) {
    uint8_t rest[256];
    // Goes through read so that the CRC covers bytes the caller never asked for.
    while (out_ < entry_.size)
        if (!read(std::span<uint8_t>(rest, size_t(std::min<uint64_t>(sizeof rest, entry_.size - out_))), error))
            return false;
    // The stream's end may lie past the last byte: it must come before
    // any byte more.
    while (inflating_ && !ended_) {
        // One byte of room lets zlib reach the end mark; if the byte gets filled, the member is
        // longer than its stated size. An empty deflated member is checked here too.
        uint8_t more;
        z_.next_out = &more;
        z_.avail_out = 1;
        if (!inflate_some(error)) return false;
        if (z_.avail_out == 0) {
            error = damaged("it holds more than its directory gives");
            return false;
        }
    }
    if (crc_ != entry_.crc) {
        error = damaged("its CRC does not match");
        return false;
    }
    close();
    return true;
}

}  // namespace velkor::plat
