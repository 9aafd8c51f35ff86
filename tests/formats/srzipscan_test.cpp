// A long session's directory walked in parts at once gives what one walk
// gives, or one walk decides: with parts that must start on entries found by
// their signature, also where names hold that signature.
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
// name holds the directory entry's signature, so that a part that starts by
// looking for the signature may start in the middle of a name.
std::string session(const TempDir& d, int chunks, bool traps) {
    const std::string path = d.file(traps ? "traps.sr" : "plain.sr");
    const std::string py =
        "import struct,zipfile\n"
        "z=zipfile.ZipFile('" + path + "','w',zipfile.ZIP_STORED)\n"
        "z.writestr('version','2')\n"
        "z.writestr('metadata','[device 1]\\nsamplerate=1 MHz\\nanalog1=A0\\nanalog2=A1\\n')\n"
        "k=0\n"
        "for m in range(1," + std::to_string(chunks + 1) + "):\n"
        "  n=1+m%3\n"
        "  z.writestr('analog-1-1-%d'%m,b''.join(struct.pack('<f',float((k+q)%1000)-500) for q in range(n)))\n"
        "  k+=n\n"
        "  z.writestr(('PK\\x01\\x02PK\\x01\\x02-%d' if " + std::string(traps ? "True" : "False") +
        " else 'analog-1-2-%d')%m,b'\\0\\0\\0\\0')\n";
    ToolRun made = run_tool("python3 -c " + shell_quote(py));
    EXPECT_EQ(made.status, 0) << made.out;
    return slurp(path);
}

struct Scanned {
    std::unique_ptr<plat::MemoryBytes> bytes;
    plat::ZipDirectory dir;
};

Scanned directory_of(const std::string& zip) {
    Scanned s{std::make_unique<plat::MemoryBytes>(
                  plat::Bytes(reinterpret_cast<const uint8_t*>(zip.data()), zip.size())),
              {}};
    auto dir = plat::find_zip_directory(*s.bytes);
    EXPECT_TRUE(dir);
    if (dir) s.dir = *dir;
    return s;
}

void expect_same(const plat::ChunkScan& a, const plat::ChunkScan& b, const std::string& what) {
    EXPECT_EQ(a.fault, b.fault) << what;
    EXPECT_EQ(a.in_order, b.in_order) << what;
    EXPECT_EQ(a.samples, b.samples) << what;
    ASSERT_EQ(a.marks.size(), b.marks.size()) << what;
    for (size_t k = 0; k < a.marks.size(); ++k) {
        ASSERT_EQ(a.marks[k].at, b.marks[k].at) << what << ", mark " << k;
        ASSERT_EQ(a.marks[k].first, b.marks[k].first) << what << ", mark " << k;
        ASSERT_EQ(a.marks[k].ordinal, b.marks[k].ordinal) << what << ", mark " << k;
    }
}

// Marked at every chunk, so that the parts' marks must be the one walk's.
TEST(SessionScan, InPartsMarksEveryChunkAsOneWalk) {
    TempDir d;
    for (bool traps : {false, true}) {
        const std::string zip = session(d, 3000, traps);
        Scanned s = directory_of(zip);
        const plat::ChunkScan whole = plat::scan_chunks(*s.bytes, s.dir, "analog-1-1-", 1, 1);
        ASSERT_EQ(whole.fault, plat::ChunkScan::Fault::none) << "one walk of a sound session";
        EXPECT_EQ(whole.marks.size(), 3000u);
        EXPECT_EQ(whole.samples, 3000u * 2);
        for (unsigned parts : {2u, 3u, 4u, 7u, 16u}) {
            const plat::ChunkScan scan = plat::scan_chunks(*s.bytes, s.dir, "analog-1-1-", 1, parts);
            const std::string what = (traps ? "with traps, " : "") + std::to_string(parts) + " parts";
            // Parts that start on a signature inside a name do not join, and
            // one walk decides. Without traps they join.
            if (!traps) {
                EXPECT_EQ(scan.parts, parts) << what;
            }
            expect_same(scan, whole, what);
        }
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
// chunk of the same name and twice its size, whose comment runs over the
// real chunk's entry: a part that starts on that inner signature walks on in
// step with the real entries and counts as many, and only where it started
// tells it from the one walk.
TEST(SessionScan, InPartsStartingInsideANameAreNotTaken) {
    std::vector<std::pair<std::string, std::string>> members{{"metadata", "[device 1]\nsamplerate=1 kHz\nanalog1=A\n"}};
    const size_t entry = 46;
    for (int m = 1; m <= 600; ++m) {
        const std::string chunk = "analog-1-1-" + std::to_string(m);
        std::string inner = "PK\x01\x02";
        auto u16 = [&](uint32_t v) { inner += char(v & 0xFF), inner += char(v >> 8 & 0xFF); };
        for (uint32_t v : {20, 20, 0, 0, 0, 0, 0, 0}) u16(v);  // versions, flags, method, time, date, crc
        for (uint32_t v : {8u, 8u}) u16(v & 0xFFFF), u16(v >> 16);  // sizes
        u16(uint32_t(chunk.size()));
        u16(0);
        u16(uint32_t(entry + chunk.size()));  // a comment as long as the real entry
        for (int k = 0; k < 4; ++k) u16(0);   // disk, attributes
        u16(0), u16(0);                       // the local header: the first member's
        members.emplace_back("x" + inner + chunk, "");
        members.emplace_back(chunk, std::string(4, '\0'));
    }
    const std::string zip = zip_of(members);
    Scanned s = directory_of(zip);
    const plat::ChunkScan whole = plat::scan_chunks(*s.bytes, s.dir, "analog-1-1-", 1, 1);
    ASSERT_EQ(whole.fault, plat::ChunkScan::Fault::none);
    EXPECT_EQ(whole.samples, 600u);
    int taken = 0, refused = 0;
    for (unsigned parts = 2; parts <= 40; ++parts) {
        const plat::ChunkScan scan = plat::scan_chunks(*s.bytes, s.dir, "analog-1-1-", 1, parts);
        (scan.parts > 1 ? taken : refused) += 1;
        expect_same(scan, whole, std::to_string(parts) + " parts");
    }
    EXPECT_GT(taken, 0) << "some splits fall between the traps";
    EXPECT_GT(refused, 0) << "some splits fall on a trap";
}

TEST(SessionScan, ChunksOutOfOrderAreSaidByOneWalk) {
    TempDir d;
    const std::string path = d.file("odd.sr");
    // Chunks 1..400 with 200 listed before 199.
    ToolRun made = run_tool("python3 -c " + shell_quote("import zipfile\n"
                                                        "z=zipfile.ZipFile('" + path + "','w')\n"
                                                        "z.writestr('metadata','[device 1]\\nsamplerate=1 kHz\\nanalog1=A\\n')\n"
                                                        "for m in list(range(1,199))+[200,199]+list(range(201,401)):\n"
                                                        "  z.writestr('analog-1-1-%d'%m,b'\\0\\0\\0\\0')\n"));
    ASSERT_EQ(made.status, 0) << made.out;
    const std::string zip = slurp(path);
    Scanned s = directory_of(zip);
    for (unsigned parts : {1u, 2u, 5u}) {
        const plat::ChunkScan scan = plat::scan_chunks(*s.bytes, s.dir, "analog-1-1-", 4, parts);
        EXPECT_EQ(scan.fault, plat::ChunkScan::Fault::none) << parts << " parts";
        EXPECT_FALSE(scan.in_order) << parts << " parts";
        EXPECT_EQ(scan.parts, 1u) << parts << " parts";
    }
}

// Past the size where the program walks in parts: every sample read back
// right, on and at random.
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
