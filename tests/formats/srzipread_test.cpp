// The session reader on zips that other tools wrote: every sample it gives,
// read in one pass and then anywhere in any order, is the sample that the
// channel's chunks hold, taken in the order of their numbers (whole floats
// only, as sigrok reads them), however the zip lists, numbers, compresses
// or frames them.
#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <cstdint>
#include <cstring>
#include <fstream>
#include <iterator>
#include <memory>
#include <ostream>
#include <random>
#include <span>
#include <string>
#include <vector>

#include "formats/bytesource.h"
#include "formats/srzip.h"
#include "support/pngread.h"
#include "support/referee.h"
#include "support/shell.h"

namespace velkor::test {
namespace {

// Writes a session of `chunks` chunks (key=value arguments) as a zip on
// standard output, or as its members' files in parts/ (out=files) with
// parts/list naming them in the order of the zip's directory; and the
// first channel's samples as they should read, in expect.f32. Sample k of
// channel 1 is k + 0.5; channel c > 1 holds -c times that.
//   chunks=N   number of chunks of each channel (1000)
//   size=S     S floats in each; without it 0 to 9 at random, some empty
//   odd        one chunk with 2 more bytes than its whole floats
//   gaps       the chunks numbered 1 up to half of them, then on with gaps: sigrok
//              reads up to the first number missing
//   channels=C analog channels; their members interleaved, the last channel's first
//   order=     numbers (as sigrok writes them), shuffled, swapped (256 and 257),
//              halves (the later chunks first, so that chunk 1's entry is the
//              first that starts in the second half of the directory)
//   method=    deflated or stored
//   zip64      every member written with zip64 sizes in its local header
//   zip64limit=L  zipfile's zip64 limits made small: in the directory, a zip64
//              field for every size and offset past L bytes, zip64 end
//              records past 100 members
//   comment=L  an archive comment of L bytes
constexpr const char* session_py = R"(import random, struct, sys, zipfile, os
o = dict((a + '=').split('=')[:2] for a in sys.argv[1:])
r = random.Random(5)
n = int(o.get('chunks', '1000'))
numbers = list(range(1, n // 2 + 1)) + sorted(r.sample(range(n // 2 + 2, 4 * n), n - n // 2)) if 'gaps' in o else list(range(1, n + 1))
run = n // 2 if 'gaps' in o else n
if 'size' in o:
    sizes = [int(o['size'])] * n
else:
    sizes = [r.randint(0, 9) for _ in numbers]
    for e in (0, 1, n // 2, n - 1):
        sizes[e] = 0
odd = n // 3 if 'odd' in o else -1
channels = int(o.get('channels', '1'))
expect, entries, k = [], [], 0
for i, (m, s) in enumerate(zip(numbers, sizes)):
    for c in range(channels, 0, -1):
        v = [(k + q + 0.5) * (1 if c == 1 else -c) for q in range(s)]
        data = struct.pack('<%df' % s, *v) + (b'\x11\x22' if i == odd else b'')
        entries.append(('analog-1-%d-%d' % (c, m), data))
        if c == 1 and m <= run:
            expect += v
    k += s
if o.get('order') == 'shuffled':
    r.shuffle(entries)
elif o.get('order') == 'halves':
    cd = [46 + len(e[0]) for e in entries]
    before = 46 * 2 + len('version') + len('metadata')
    start, r, middle = before, len(entries), (before + sum(cd)) // 2
    while start < middle:
        r -= 1
        start += cd[r]
    entries = entries[r:] + entries[:r]
elif o.get('order') == 'swapped':
    a = [e[0] for e in entries].index('analog-1-1-257')
    entries[a - 1], entries[a] = entries[a], entries[a - 1]
meta = '[global]\nsigrok version=0.5.2\n\n[device 1]\nsamplerate=1 MHz\ntotal analog=%d\n' % channels
meta += ''.join('analog%d=A%d\n' % (c, c - 1) for c in range(1, channels + 1))
entries = [('version', b'2'), ('metadata', meta.encode())] + entries
open('expect.f32', 'wb').write(struct.pack('<%df' % len(expect), *expect))
if o.get('out') == 'files':
    os.mkdir('parts')
    for name, data in entries:
        open('parts/' + name, 'wb').write(data)
    open('parts/list', 'w').write('\n'.join(e[0] for e in entries) + '\n')
    sys.exit(0)
method = {'stored': zipfile.ZIP_STORED, 'deflated': zipfile.ZIP_DEFLATED}[o.get('method', 'deflated')]
if 'zip64limit' in o:
    zipfile.ZIP64_LIMIT = int(o['zip64limit'])
    zipfile.ZIP_FILECOUNT_LIMIT = 100
z = zipfile.ZipFile(sys.stdout.buffer, 'w', method)
for name, data in entries:
    info = zipfile.ZipInfo(name, (2024, 1, 1, 0, 0, 0))
    info.compress_type = method
    with z.open(info, 'w', force_zip64='zip64' in o or 'zip64limit' in o) as f:
        f.write(data)
if 'comment' in o:
    z.comment = (b'notes from the bench ' * 4000)[:int(o['comment'])]
z.close()
)";

struct Session {
    std::string zip;            // the file's bytes
    std::vector<float> expect;  // the first channel's samples
};

// Runs make (sh commands; $GEN runs the writer above) in d, then reads
// s.sr and expect.f32 from it.
testing::AssertionResult make_session(const TempDir& d, const std::string& make, Session& s) {
    {
        std::ofstream(d.file("session.py")) << session_py;
    }
    ToolRun made = run_tool("cd " + shell_quote(d.path()) + " && GEN='python3 session.py' && " + make);
    if (made.status != 0) return testing::AssertionFailure() << make << ":\n" << made.out;
    s.zip = slurp(d.file("s.sr"));
    const std::string raw = slurp(d.file("expect.f32"));
    s.expect.resize(raw.size() / 4);
    std::memcpy(s.expect.data(), raw.data(), s.expect.size() * 4);
    if (s.zip.empty() || s.expect.empty()) return testing::AssertionFailure() << make << ": no session made";
    return testing::AssertionSuccess();
}

std::unique_ptr<plat::SampleStream> open_session(const Session& s, std::string& error) {
    plat::Bytes bytes(reinterpret_cast<const uint8_t*>(s.zip.data()), s.zip.size());
    return plat::open_srzip(std::make_unique<plat::MemoryBytes>(bytes), error);
}

// Samples first.. of s as expect has them, bit for bit.
testing::AssertionResult reads(plat::SampleStream& s, const std::vector<float>& expect, uint64_t first,
                               size_t n) {
    std::vector<float> got(n, -1.0f);
    std::string error;
    if (!s.read(first, got, error))
        return testing::AssertionFailure() << "read of " << n << " at " << first << " failed: " << error;
    for (size_t q = 0; q < n; ++q)
        if (std::bit_cast<uint32_t>(got[q]) != std::bit_cast<uint32_t>(expect[size_t(first) + q]))
            return testing::AssertionFailure() << "read of " << n << " at " << first << ": sample " << first + q
                                               << " is " << got[q] << ", not " << expect[size_t(first) + q];
    return testing::AssertionSuccess();
}

// Every sample in one pass, in blocks of uneven lengths; then reads at
// pseudo-random places and of pseudo-random lengths; then from the end
// back to the start, a block at a time; then on from a few places, each
// read where the last ended.
void reads_everywhere(plat::SampleStream& s, const std::vector<float>& expect) {
    const uint64_t n = expect.size();
    ASSERT_EQ(s.count(), n);
    const size_t blocks[] = {1, 3, 4093, 17, 256, 1000, 2, 65536};
    for (uint64_t at = 0, b = 0; at < n; ++b) {
        size_t k = size_t(std::min<uint64_t>(blocks[b % std::size(blocks)], n - at));
        ASSERT_TRUE(reads(s, expect, at, k)) << "in the pass over all";
        at += k;
    }
    std::mt19937_64 random(20240611);
    auto below = [&](uint64_t m) { return random() % m; };
    for (int r = 0; r < 300; ++r) {
        uint64_t at = below(n);
        size_t k = size_t(1 + below(std::min<uint64_t>(n - at, 200)));
        ASSERT_TRUE(reads(s, expect, at, k)) << "random read " << r;
    }
    for (uint64_t end = n; end > 0;) {
        size_t k = size_t(std::min<uint64_t>(end, 1 + below(n / 40 + 1)));
        ASSERT_TRUE(reads(s, expect, end - k, k)) << "reading backwards";
        end -= k;
    }
    for (int r = 0; r < 6; ++r) {
        uint64_t at = below(n);
        for (int step = 0; step < 20 && at < n; ++step) {
            size_t k = size_t(1 + below(std::min<uint64_t>(n - at, 50)));
            ASSERT_TRUE(reads(s, expect, at, k)) << "reading on, step " << step;
            at += k;
        }
    }
    ASSERT_TRUE(reads(s, expect, n - 1, 1)) << "the last sample";
    ASSERT_TRUE(reads(s, expect, 0, 1)) << "the first sample after the last";
}

struct Shape {
    const char* name;
    const char* make;     // sh commands making s.sr and expect.f32
    bool sigrok_counts;   // sigrok-cli reads the same number of samples
};
void PrintTo(const Shape& c, std::ostream* os) { *os << c.name; }

class SessionChunks : public testing::TestWithParam<Shape> {};

// About a thousand chunks of 0 to 9 floats: in the order of their numbers
// (the directory read sparsely), or not (each chunk's place kept).
TEST_P(SessionChunks, AnySampleAnywhereIsTheChunksInTheOrderOfTheirNumbers) {
    const Shape& c = GetParam();
    TempDir d;
    Session s;
    ASSERT_TRUE(make_session(d, c.make, s));
    if (c.sigrok_counts) {
        ToolRun show = run_tool("sigrok-cli -i " + shell_quote(d.file("s.sr")) + " --show");
        ASSERT_NE(show.out.find("Analog sample count: " + std::to_string(s.expect.size()) + "\n"),
                  std::string::npos)
            << show.out;
    }
    std::string error;
    auto stream = open_session(s, error);
    ASSERT_TRUE(stream) << error;
    EXPECT_EQ(stream->rate_samples(), 1u);
    EXPECT_EQ(stream->rate_per_us(), 1u);
    reads_everywhere(*stream, s.expect);
}

INSTANTIATE_TEST_SUITE_P(
    Read, SessionChunks,
    testing::Values(Shape{"InNumberOrder", "$GEN odd > s.sr", true},
                    Shape{"Shuffled", "$GEN odd order=shuffled > s.sr", true},
                    // In order but for one pair, past the first 256.
                    Shape{"TwoNeighboursSwapped", "$GEN odd order=swapped > s.sr", true},
                    Shape{"SecondChannelInterleaved", "$GEN odd channels=2 > s.sr", true},
                    Shape{"SecondChannelInterleavedShuffled", "$GEN odd channels=2 order=shuffled > s.sr", true},
                    // sigrok stops at the first number missing; velkor takes them all.
                    Shape{"NumbersWithGaps", "$GEN odd gaps > s.sr", false},
                    Shape{"NumbersWithGapsShuffled", "$GEN odd gaps order=shuffled > s.sr", false},
                    // Reads that start deep in a chunk read over what lies before.
                    Shape{"FewLongChunksDeflated", "$GEN chunks=5 size=40000 > s.sr", true},
                    Shape{"FewLongChunksStored", "$GEN chunks=5 size=40000 method=stored > s.sr", true},
                    // Bytes after the end record (padding), which sigrok and unzip read past.
                    Shape{"PaddedAfterTheEndRecord", "$GEN odd > s.sr && head -c 100 /dev/zero >> s.sr", true}),
    [](const auto& info) { return std::string(info.param.name); });

struct Framing {
    const char* name;
    const char* make;   // sh commands making s.sr and expect.f32
    std::string shows;  // bytes the zip holds that show it is framed so (empty: any)
};
void PrintTo(const Framing& c, std::ostream* os) { *os << c.name; }

class SessionZip : public testing::TestWithParam<Framing> {};

// The zip's own ways: zip64 records and fields, data descriptors after the
// data (a zip written to a pipe), an archive comment, stored and deflated
// members, by Python's zipfile and by Info-ZIP's zip.
TEST_P(SessionZip, IsReadWhole) {
    const Framing& c = GetParam();
    TempDir d;
    Session s;
    ASSERT_TRUE(make_session(d, c.make, s));
    ASSERT_NE(s.zip.find(c.shows), std::string::npos) << "the zip is not framed as the case says";
    std::string error;
    auto stream = open_session(s, error);
    ASSERT_TRUE(stream) << error;
    reads_everywhere(*stream, s.expect);
}

#define ZIP_OF_PARTS(options, after) "$GEN odd chunks=300 out=files && cd parts && zip -q " options " $(cat list)" after

INSTANTIATE_TEST_SUITE_P(
    Read, SessionZip,
    testing::Values(
        // More members than the end record counts: the zip64 end records.
        Framing{"MoreThan65535Members", "$GEN chunks=70000 size=2 method=stored > s.sr",
                std::string("PK\x06\x06", 4)},
        // Directories of more than 4 MiB, which may be walked in parts at once:
        // two channels' chunks in turn, chunks out of order.
        Framing{"MoreThan65535MembersOfTwoChannels", "$GEN odd chunks=35000 channels=2 > s.sr",
                std::string("PK\x06\x06", 4)},
        Framing{"MoreThan65535MembersShuffled", "$GEN odd chunks=70000 order=shuffled method=stored > s.sr",
                std::string("PK\x06\x06", 4)},
        // Each half in order, the later first: out of order only where a
        // walk in two or four parts would join them.
        Framing{"MoreThan65535MembersLaterHalfFirst", "$GEN odd chunks=70000 size=2 order=halves method=stored > s.sr",
                std::string("PK\x06\x06", 4)},
        // Sizes in a zip64 field of the local headers (0x0001, 16 bytes).
        Framing{"Zip64LocalFields", "$GEN odd chunks=300 zip64 > s.sr", std::string("\x01\x00\x10\x00", 4)},
        // Size, compressed size and local header's offset in the directory's
        // zip64 fields, those of the three that are past 20 bytes.
        Framing{"Zip64FieldsEverywhere", "$GEN odd chunks=300 zip64limit=20 > s.sr",
                std::string("\x01\x00\x18\x00", 4)},
        // Info-ZIP's forced zip64: the size in a zip64 field of the directory.
        Framing{"Zip64DirectoryFields", ZIP_OF_PARTS("-fz ../s.sr", ""), std::string("\x01\x00\x08\x00", 4)},
        Framing{"DataDescriptorsDeflated", "$GEN odd chunks=300 | cat > s.sr", std::string("PK\x07\x08", 4)},
        Framing{"DataDescriptorsStored", "$GEN odd chunks=300 method=stored | cat > s.sr",
                std::string("PK\x07\x08", 4)},
        Framing{"ZipToAPipe", ZIP_OF_PARTS("-", " | cat > ../s.sr"), std::string("PK\x07\x08", 4)},
        Framing{"ArchiveComment", "$GEN odd chunks=300 comment=2000 > s.sr", "notes from the bench"},
        Framing{"LongestArchiveComment", "$GEN odd chunks=300 comment=65535 method=stored > s.sr",
                "notes from the bench"},
        Framing{"ZipStoredWithComment", ZIP_OF_PARTS("-0 ../s.sr", " && echo 'a note on the bench' | zip -q -z ../s.sr"),
                "a note on the bench"},
        Framing{"ZipDeflated", ZIP_OF_PARTS("-9 ../s.sr", ""), ""}),
    [](const auto& info) { return std::string(info.param.name); });

// sigrok-cli's demo with three analog channels writes their chunks in turn
// (a chunk of each, then the next of each): the first channel, A0, is read
// as sigrok-cli prints it, to the hundredth of a volt it prints.
TEST(DemoSession, ThreeAnalogChannelsGiveTheFirst) {
    TempDir d;
    const std::string path = d.file("three.sr");
    ToolRun made = run_tool("sigrok-cli -d demo:analog_channels=3:logic_channels=0 --samples 30000 -o " +
                            shell_quote(path) + " && unzip -Z1 " + shell_quote(path));
    ASSERT_EQ(made.status, 0) << made.out;
    // Some thirty chunks a channel (as the demo's threads give them), the
    // channels' in turn.
    ASSERT_NE(made.out.find("\nanalog-1-1-29\n"), std::string::npos) << made.out;
    for (const char* other : {"\nanalog-1-2-1\n", "\nanalog-1-3-1\n"})
        ASSERT_LT(made.out.find(other), made.out.find("\nanalog-1-1-2\n")) << made.out;
    ToolRun printed = run_tool("sigrok-cli -i " + shell_quote(path) + " -O analog");
    std::vector<double> a0;
    for (size_t at = printed.out.find("A0: "); at != std::string::npos; at = printed.out.find("A0: ", at + 1))
        a0.push_back(std::strtod(printed.out.c_str() + at + 4, nullptr));
    ASSERT_EQ(a0.size(), 30000u) << printed.out.substr(0, 2000);
    std::vector<double> a1;  // not the first channel's: it differs
    for (size_t at = printed.out.find("A1: "); at != std::string::npos; at = printed.out.find("A1: ", at + 1))
        a1.push_back(std::strtod(printed.out.c_str() + at + 4, nullptr));
    ASSERT_NE(a1, a0);

    Session s;
    s.zip = slurp(path);
    std::string error;
    auto stream = open_session(s, error);
    ASSERT_TRUE(stream) << error;
    ASSERT_EQ(stream->count(), a0.size());
    EXPECT_EQ(double(stream->rate_samples()) / double(stream->rate_per_us()), 0.2);
    std::vector<float> got(a0.size());
    ASSERT_TRUE(stream->read(0, got, error)) << error;
    for (size_t k = 0; k < a0.size(); ++k) ASSERT_NEAR(got[k], a0[k], 0.005 + 1e-6) << "sample " << k;
    // And anywhere afterwards, as read in that pass.
    s.expect = got;
    reads_everywhere(*stream, s.expect);
}

}  // namespace
}  // namespace velkor::test
