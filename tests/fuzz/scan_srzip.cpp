// A session's directory walked once, on any bytes: every read lies inside
// the directory the end records give (so never past the file's size), the
// walk reads no byte of it twice but where an entry straddles two blocks,
// and the marks of a coarser stride are every so many of the finest's.
#include <memory>

#include "formats/bytesource.h"
#include "formats/srzipscan.h"
#include "formats/zipread.h"
#include "fuzz/target.h"

namespace {

using namespace velkor::plat;

class Watched final : public ByteSource {
public:
    explicit Watched(Bytes b) : bytes_(b) {}
    uint64_t size() const override { return bytes_.size(); }
    int64_t read_at(uint64_t offset, std::span<uint8_t> out) override {
        FUZZ_REQUIRE(offset <= bytes_.size() && bytes_.size() - offset >= out.size());
        FUZZ_REQUIRE(!dir_ || (offset >= dir_->offset && offset - dir_->offset + out.size() <= dir_->size));
        read_ += out.size();
        return bytes_.read_at(offset, out);
    }
    void watch(const ZipDirectory& d) { dir_ = &d, read_ = 0; }
    uint64_t read() const { return read_; }

private:
    MemoryBytes bytes_;
    const ZipDirectory* dir_ = nullptr;
    uint64_t read_ = 0;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    Watched bytes(Bytes(data, size));
    auto dir = find_zip_directory(bytes);
    if (!dir) return 0;
    const std::optional<std::string> logic("logic-1");
    bytes.watch(*dir);
    const ChunkScan fine = scan_chunks(bytes, *dir, "analog-1-1", logic, 1);
    // A block re-read only for an entry that runs over its end: at most one
    // largest entry (46 + 3 x 65535 bytes) a block.
    FUZZ_REQUIRE(bytes.read() <= dir->size + (dir->size / (1 << 18) + 1) * (46 + 3 * 65535));
    for (uint64_t stride : {2u, 3u, 256u}) {
        const ChunkScan scan = scan_chunks(bytes, *dir, "analog-1-1", logic, stride);
        FUZZ_REQUIRE(scan.fault == fine.fault);
        FUZZ_REQUIRE(scan.member == fine.member);
        FUZZ_REQUIRE(scan.in_order == fine.in_order);
        FUZZ_REQUIRE(scan.samples == fine.samples);
        FUZZ_REQUIRE(bool(scan.whole) == bool(fine.whole));
        FUZZ_REQUIRE(scan.logic_whole == fine.logic_whole && scan.logic_chunked == fine.logic_chunked);
        FUZZ_REQUIRE(scan.marks.size() == (fine.marks.size() + stride - 1) / stride);
        for (size_t k = 0; k < scan.marks.size(); ++k) {
            const ChunkMark& m = fine.marks[k * stride];
            FUZZ_REQUIRE(scan.marks[k].at == m.at && scan.marks[k].first == m.first &&
                         scan.marks[k].ordinal == m.ordinal);
        }
    }
    return 0;
}
