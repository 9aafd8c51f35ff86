// A zip archive read in place, a record at a time: its central directory
// walked entry by entry through a small buffer, and a member's bytes
// inflated as they are asked for. Nothing of the directory is held but the
// entry just read, so an archive of a million members costs what one of
// three does; zip64 archives included.
#pragma once

#include <zlib.h>

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "formats/bytesource.h"

namespace velkor::plat {

// Where the central directory lies, from the end records.
struct ZipDirectory {
    uint64_t offset = 0;  // of its first entry in the file
    uint64_t size = 0;
    uint64_t entries = 0;
    bool zip64 = false;  // from a zip64 end record, whose count is whole
};

// Nothing when the bytes end in no end record, or the records place the
// directory outside the file: a damaged zip, or none. Of several records in
// the file's last 64 KiB (a comment may hold one) the first that places a
// directory entry, or an empty directory, right before it is taken, as
// libzip takes it.
std::optional<ZipDirectory> find_zip_directory(ByteSource& bytes);

// One entry of the central directory.
struct ZipEntry {
    std::string_view name;  // into the walk's buffer: valid until its next read
    uint16_t flags = 0;
    uint16_t method = 0;
    uint32_t crc = 0;
    uint64_t compressed = 0;
    uint64_t size = 0;
    uint64_t local = 0;  // offset of its local header
    uint64_t at = 0;     // offset of this entry in the file
    uint64_t next = 0;   // offset of the entry after it

    bool encrypted() const { return flags & 1; }
    bool readable_method() const { return method == 0 || method == 8; }
};

// The methods sigrok never writes, by name, for a line that says why a member
// cannot be read.
std::string zip_method_name(uint16_t method);

class ZipDirectoryWalk {
public:
    // block: how much of the directory one read takes.
    ZipDirectoryWalk(ByteSource& bytes, const ZipDirectory& dir, size_t block = 1 << 16)
        : bytes_(bytes), dir_(dir), block_(block) {}
    // The entry at file offset at (the directory's offset, or an entry's
    // next); false when it is no whole entry inside the directory, or the
    // bytes cannot be read (bytes.fault() says why).
    bool read(uint64_t at, ZipEntry& entry);
    const ZipDirectory& directory() const { return dir_; }
    // The last read failed because the bytes' reader was asked to stop.
    bool stopped() const { return stopped_; }

private:
    // Bytes [at, at + need) of the directory in the buffer.
    bool fill(uint64_t at, size_t need) {
        return (at >= buf_at_ && at - buf_at_ + need <= buf_.size()) || refill(at, need);
    }
    bool refill(uint64_t at, size_t need);

    ByteSource& bytes_;
    ZipDirectory dir_;
    size_t block_;
    std::vector<uint8_t> buf_;
    uint64_t buf_at_ = 0;
    bool stopped_ = false;
};

// A member's bytes as stored or inflated, checked against the directory's
// size and CRC when the last byte is read.
class ZipMemberReader {
public:
    ZipMemberReader() = default;
    ~ZipMemberReader();
    ZipMemberReader(const ZipMemberReader&) = delete;
    ZipMemberReader& operator=(const ZipMemberReader&) = delete;

    // The member of entry (its method readable, not encrypted); false and
    // why in error, as the end of a line that names the member.
    bool open(ByteSource& bytes, const ZipEntry& entry, std::string& error);
    // Exactly out.size() bytes on from where the last read ended, or false
    // and why in error.
    bool read(std::span<uint8_t> out, std::string& error);
    // Reads what is left and checks the whole: its size and its CRC.
    bool finish(std::string& error);
    void close();

private:
    bool refill(std::string& error);
    bool inflate_some(std::string& error);
    std::string damaged(const std::string& why) const;

    ByteSource* bytes_ = nullptr;
    ZipEntry entry_;
    uint64_t data_ = 0;  // where its data starts in the file
    uint64_t in_ = 0;    // compressed bytes taken from the file
    uint64_t out_ = 0;   // bytes given
    uint32_t crc_ = 0;
    bool z_ready_ = false;  // z_ initialized
    bool inflating_ = false;
    bool ended_ = false;  // the deflate stream ended
    z_stream z_{};
    std::vector<uint8_t> inbuf_;
};

}  // namespace velkor::plat
