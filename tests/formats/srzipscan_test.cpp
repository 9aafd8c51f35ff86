// One walk of a session's directory: it takes the chunks sigrok reads, also
// where names hold the entry's signature; it checks the directory against
// its end record (the count, wrapped at 16 bits without zip64; the size up to
// the last byte), reads only the directory, and stops between its reads
// when its reader is asked to stop.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "formats/bytesource.h"
#include "formats/srzip.h"
#include "formats/srzipscan.h"
#include "formats/zipread.h"
#include "support/pngread.h"
#include "support/referee.h"

namespace velkor::test {
namespace {

// Sample k of the recording: exact as a float.
float value(uint64_t k) { return float(k % 1000) - 500.0f; }

// A session of `chunks` chunks of 1 to 3 floats, each followed by a member
// of another kind: a second channel's chunk, or (with traps) a member whose
// name holds the directory entry's signature.
std::string session(const TempDir& d, int chunks, bool traps) {
    const std::string path = d.file(traps ? "traps.sr" : "plain.sr");
    const std::string py =
        "import struct,zipfile\n"
        "z=zipfile.ZipFile('" + path + "','w',zipfile.ZIP_STORED)\n"
        "z.writestr('version','2')\n"
        "z.writestr('metadata','[device 1]\\nsamplerate=1 MHz\\ntotal analog=2\\nanalog1=A0\\nanalog2=A1\\n')\n"
        "k=0\n"
        "for m in range(1," + std::to_string(chunks + 1) + "):\n"
        "  n=1+m%3\n"
        "  z.writestr('analog-1-1-%d'%m,b''.join(struct.pack('<f',float((k+q)%1000)-500) for q in range(n)))\n"
        "  k+=n\n"
        "  z.writestr(('PK\\x01\\x02PK\\x01\\x02-%d' if " + std::string(traps ? "True" : "False") +
        " else 'analog-1-2-%d')%m,b'\\0\\0\\0\\0')\n";
    ToolRun made = run_tool("/usr/bin/python3 -c " + shell_quote(py));
    EXPECT_EQ(made.status, 0) << made.out;
    return slurp(path);
}

// The bytes of a zip, every read of them counted and kept inside.
class Counted final : public plat::ByteSource {
public:
    explicit Counted(std::string zip)
        : zip_(std::move(zip)), bytes_(plat::Bytes(reinterpret_cast<const uint8_t*>(zip_.data()), zip_.size())) {}
    uint64_t size() const override { return bytes_.size(); }
    int64_t read_at(uint64_t offset, std::span<uint8_t> out) override {
        ++reads;
        lowest = std::min(lowest, offset);
        highest = std::max(highest, offset + out.size());
        return bytes_.read_at(offset, out);
    }
    bool stop_asked() const override { return stop_after >= 0 && reads >= stop_after; }
    int reads = 0;
    int stop_after = -1;
    uint64_t lowest = UINT64_MAX, highest = 0;

private:
    std::string zip_;
    plat::MemoryBytes bytes_;
};

plat::ZipDirectory directory_of(plat::ByteSource& bytes) {
    auto dir = plat::find_zip_directory(bytes);
    EXPECT_TRUE(dir);
    return dir.value_or(plat::ZipDirectory{});
}

plat::ChunkScan scan(plat::ByteSource& bytes, const plat::ZipDirectory& dir, uint64_t stride = 1) {
    return plat::scan_chunks(bytes, dir, "analog-1-1", std::nullopt, stride);
}

TEST(SessionScan, OneWalkMarksEveryChunkAndReadsOnlyTheDirectory) {
    TempDir d;
    for (bool traps : {false, true}) {
        Counted bytes(session(d, 3000, traps));
        const plat::ZipDirectory dir = directory_of(bytes);
        bytes.lowest = UINT64_MAX, bytes.highest = 0, bytes.reads = 0;
        const plat::ChunkScan s = scan(bytes, dir);
        ASSERT_EQ(s.fault, plat::ChunkScan::Fault::none) << traps;
        EXPECT_TRUE(s.in_order);
        EXPECT_EQ(s.chunks, 3000u);
        EXPECT_EQ(s.marks.size(), 3000u);
        EXPECT_EQ(s.samples, 3000u * 2);
        EXPECT_GE(bytes.lowest, dir.offset);
        EXPECT_LE(bytes.highest, dir.offset + dir.size);
        EXPECT_LE(bytes.reads, int(dir.size / (1 << 18)) + 2) << "reads as large as the walk's block";
        const plat::ChunkScan coarse = scan(bytes, dir, 256);
        ASSERT_EQ(coarse.marks.size(), (3000u + 255) / 256);
        for (size_t k = 0; k < coarse.marks.size(); ++k) EXPECT_EQ(coarse.marks[k].at, s.marks[k * 256].at);
    }
}

// A stored zip of the members given, names and bytes as they are.
std::string zip_of(const std::vector<std::pair<std::string, std::string>>& members) {
    std::string zip, dir;
    auto u16 = [](std::string& b, uint32_t v) { b += char(v & 0xFF), b += char(v >> 8 & 0xFF); };
    auto u32 = [&](std::string& b, uint32_t v) { u16(b, v & 0xFFFF), u16(b, v >> 16); };
    for (const auto& [name, data] : members) {
        const uint32_t crc = 0, at = uint32_t(zip.size());
        for (std::string* b : {&zip, &dir}) {
            u32(*b, b == &zip ? 0x04034b50 : 0x02014b50);
            if (b == &dir) u16(*b, 20);
            for (uint32_t v : {20, 0, 0, 0, 0}) u16(*b, v);
            u32(*b, crc);
            u32(*b, uint32_t(data.size()));
            u32(*b, uint32_t(data.size()));
            u16(*b, uint32_t(name.size()));
            u16(*b, 0);
            if (b == &dir) {
                for (int k = 0; k < 3; ++k) u16(*b, 0);
                u32(*b, 0);
                u32(*b, at);
            }
            *b += name;
            if (b == &zip) *b += data;
        }
    }
    const uint32_t dir_at = uint32_t(zip.size());
    zip += dir;
    u32(zip, 0x06054b50);
    u32(zip, 0);
    u16(zip, uint32_t(members.size()));
    u16(zip, uint32_t(members.size()));
    u32(zip, uint32_t(dir.size()));
    u32(zip, dir_at);
    u16(zip, 0);
    return zip;
}

// Before each chunk a member whose name holds a whole directory entry of a
// chunk of the same name and twice its size: the walk reads it as a name.
TEST(SessionScan, EntriesInsideNamesAreNames) {
    std::vector<std::pair<std::string, std::string>> members{{"metadata", ""}};
    for (int m = 1; m <= 600; ++m) {
        const std::string chunk = "analog-1-1-" + std::to_string(m);
        std::string inner = "PK\x01\x02";
        auto u16 = [&](uint32_t v) { inner += char(v & 0xFF), inner += char(v >> 8 & 0xFF); };
        for (uint32_t v : {20, 20, 0, 0, 0, 0, 0, 0}) u16(v);
        for (uint32_t v : {8u, 8u}) u16(v & 0xFFFF), u16(v >> 16);
        u16(uint32_t(chunk.size()));
        u16(0);
        u16(uint32_t(46 + chunk.size()));
        for (int k = 0; k < 6; ++k) u16(0);
        members.emplace_back("x" + inner + chunk, "");
        members.emplace_back(chunk, std::string(4, '\0'));
    }
    const std::string zip = zip_of(members);
    Counted bytes(zip);
    const plat::ChunkScan s = scan(bytes, directory_of(bytes));
    ASSERT_EQ(s.fault, plat::ChunkScan::Fault::none);
    EXPECT_EQ(s.samples, 600u);
}

// Each check of the directory against its end record, on a zip that passes
// every other: without the check the walk takes it.
TEST(SessionScan, TheDirectoryMustBeWhatItsEndRecordSays) {
    using Fault = plat::ChunkScan::Fault;
    const std::vector<std::pair<std::string, std::string>> members{
        {"analog-1-1-1", std::string(8, '\0')}, {"analog-1-1-2", std::string(4, '\0')}, {"other", "x"}};
    const std::string good = zip_of(members);
    const size_t end = good.size() - 22;           // the end record
    const uint32_t size = 3 * 46 + 12 + 12 + 5;    // the directory's entries and names
    auto set = [](std::string z, size_t at, uint32_t v, int bytes) {
        for (int k = 0; k < bytes; ++k) z[at + size_t(k)] = char(v >> (8 * k) & 0xFF);
        return z;
    };
    auto count = [&](uint32_t n) { return set(set(good, end + 8, n, 2), end + 10, n, 2); };
    // A byte between the last entry and the end record, within the size.
    const std::string gap = set(good.substr(0, end) + "x" + good.substr(end), end + 1 + 12, size + 1, 4);
    struct Case {
        const char* what;
        std::string zip;
        bool found;  // a directory is found at all
        Fault fault;
    } cases[] = {
        {"as written", good, true, Fault::none},
        {"one entry fewer counted", count(2), true, Fault::damaged},
        {"more entries counted than the size holds", count(4), false, Fault::none},
        {"this disk's count differs", set(good, end + 8, 2, 2), false, Fault::none},
        {"a byte less of directory", set(good, end + 12, size - 1, 4), true, Fault::damaged},
        {"a byte after the last entry", gap, true, Fault::damaged},
        {"the directory one byte on", set(good, end + 16, uint32_t(end - size + 1), 4), false, Fault::none},
        {"the directory past the end record", set(good, end + 12, size + 1, 4), false, Fault::none},
    };
    for (const Case& c : cases) {
        Counted bytes(c.zip);
        auto dir = plat::find_zip_directory(bytes);
        ASSERT_EQ(bool(dir), c.found) << c.what;
        if (!dir) continue;
        EXPECT_EQ(scan(bytes, *dir).fault, c.fault) << c.what;
    }
}

// 70,000 entries and an end record without zip64: its count holds 70,000's
// low 16 bits, and the walk goes by the directory's size.
TEST(SessionScan, ACountPast16BitsWithoutZip64IsTakenByItsLowBits) {
    std::vector<std::pair<std::string, std::string>> members;
    for (int m = 1; m <= 70000; ++m) members.emplace_back("analog-1-1-" + std::to_string(m), std::string(4, '\0'));
    const std::string zip = zip_of(members);  // its count written as 70,000 & 0xFFFF
    Counted bytes(zip);
    const plat::ZipDirectory dir = directory_of(bytes);
    EXPECT_EQ(dir.entries, 70000u & 0xFFFF);
    const plat::ChunkScan s = scan(bytes, dir);
    EXPECT_EQ(s.fault, plat::ChunkScan::Fault::none);
    EXPECT_EQ(s.samples, 70000u);
    // With zip64 the count is whole: the same low bits do not pass.
    plat::ZipDirectory as64 = dir;
    as64.zip64 = true;
    EXPECT_EQ(scan(bytes, as64).fault, plat::ChunkScan::Fault::damaged);
}

TEST(SessionScan, AStopAskedEndsTheWalkAtItsNextRead) {
    TempDir d;
    Counted bytes(session(d, 40000, false));
    const plat::ZipDirectory dir = directory_of(bytes);
    ASSERT_GT(dir.size, 3u << 18) << "a directory of several blocks";
    bytes.reads = 0;
    bytes.stop_after = 2;
    const plat::ChunkScan s = scan(bytes, dir);
    EXPECT_EQ(s.fault, plat::ChunkScan::Fault::stopped);
    EXPECT_EQ(bytes.reads, 2) << "no read after the stop";
}

TEST(SessionScan, ChunksOutOfOrderAreSaid) {
    TempDir d;
    const std::string path = d.file("odd.sr");
    // Chunks 1..400 with 200 listed before 199.
    ToolRun made = run_tool("/usr/bin/python3 -c " + shell_quote("import zipfile\n"
                                                        "z=zipfile.ZipFile('" + path + "','w')\n"
                                                        "z.writestr('metadata','')\n"
                                                        "for m in list(range(1,199))+[200,199]+list(range(201,401)):\n"
                                                        "  z.writestr('analog-1-1-%d'%m,b'\\0\\0\\0\\0')\n"));
    ASSERT_EQ(made.status, 0) << made.out;
    Counted bytes(slurp(path));
    const plat::ChunkScan s = scan(bytes, directory_of(bytes), 4);
    EXPECT_EQ(s.fault, plat::ChunkScan::Fault::none);
    EXPECT_FALSE(s.in_order);
}

// Every sample of a long directory read back right, on and at random.
TEST(SessionScan, ALongDirectoryReadsEverySample) {
    TempDir d;
    for (bool traps : {false, true}) {
        const std::string zip = session(d, 40000, traps);
        std::string error;
        auto s = plat::open_srzip(
            std::make_unique<plat::MemoryBytes>(plat::Bytes(reinterpret_cast<const uint8_t*>(zip.data()), zip.size())),
            error);
        ASSERT_TRUE(s) << error;
        ASSERT_EQ(s->count(), 40000u * 2);
        std::vector<float> all(size_t(s->count()));
        ASSERT_TRUE(s->read(0, all, error)) << error;
        for (uint64_t k = 0; k < all.size(); ++k) ASSERT_EQ(all[size_t(k)], value(k)) << "sample " << k;
        uint64_t seed = 12345;
        for (int n = 0; n < 300; ++n) {
            seed = seed * 6364136223846793005ull + 1442695040888963407ull;
            const uint64_t first = (seed >> 20) % s->count();
            std::vector<float> some(size_t(std::min<uint64_t>(1 + (seed >> 50) % 3000, s->count() - first)));
            ASSERT_TRUE(s->read(first, some, error)) << error;
            for (size_t q = 0; q < some.size(); ++q) ASSERT_EQ(some[q], value(first + q)) << "sample " << first + q;
        }
    }
}

}  // namespace
}  // namespace velkor::test
