#include <gtest/gtest.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "keyboard/keywords.h"
#include "link.h"
#include "platform.h"
#include "port/sim/simunit.h"
#include "port/wiretrace.h"
#include "services/run/breachreport.h"
#include "services/run/report.h"
#include "support/harness.h"
#include "support/names.h"
#include "support/workdir.h"

namespace velkor::test {
namespace {

// A VCD read back: the declared variables and every change, in file order.
struct Vcd {
    std::string timescale;
    std::map<std::string, std::string> names;  // id -> name
    std::map<std::string, std::string> types;  // name -> wire, real
    std::map<std::string, int> widths;         // name -> width
    struct Change {
        uint64_t t;
        std::string name;
        long value;  // -1 for x
    };
    std::vector<Change> changes;

    std::vector<Change> of(const std::string& name) const {
        std::vector<Change> v;
        for (const Change& c : changes)
            if (c.name == name) v.push_back(c);
        return v;
    }
};

Vcd readvcd(const std::string& path) {
    Vcd v;
    std::ifstream in(path);
    std::string tok;
    uint64_t t = 0;
    bool defs = true;
    auto value = [](const std::string& bits) {
        if (bits.find_first_of("xX") != std::string::npos) return -1L;
        return std::stol(bits, nullptr, 2);
    };
    while (in >> tok) {
        if (defs) {
            if (tok == "$timescale") {
                std::string a, b;
                in >> a >> b;
                v.timescale = a + " " + b;
            } else if (tok == "$var") {
                std::string type, id, name;
                int width;
                in >> type >> width >> id >> name;
                v.names[id] = name;
                v.types[name] = type;
                v.widths[name] = width;
            } else if (tok == "$enddefinitions") {
                defs = false;
            }
            continue;
        }
        if (tok[0] == '$') continue;  // $dumpvars, $end
        if (tok[0] == '#') {
            uint64_t next = std::stoull(tok.substr(1));
            EXPECT_GE(next, t) << "time goes back";
            t = next;
        } else if (tok[0] == 'b') {
            std::string id;
            in >> id;
            v.changes.push_back({t, v.names.at(id), value(tok.substr(1))});
        } else if (tok[0] == 'r') {
            std::string id;
            in >> id;
            v.changes.push_back({t, v.names.at(id), std::stol(tok.substr(1))});
        } else {
            v.changes.push_back({t, v.names.at(tok.substr(1)), value(tok.substr(0, 1))});
        }
    }
    return v;
}

// After every time step each line's wire shows its bit of the register.
void expect_lines_agree_with_registers(const Vcd& v) {
    std::map<std::string, long> now;
    auto check = [&](uint64_t t) {
        if (!now.count("data") || !now.count("status")) return;
        long d = now["data"], s = now["status"];
        for (int k = 0; k < 8; ++k) EXPECT_EQ(now["d" + std::to_string(k)], (d >> k) & 1) << "d" << k << " at " << t;
        for (int k = 3; k < 8; ++k) EXPECT_EQ(now["s" + std::to_string(k)], (s >> k) & 1) << "s" << k << " at " << t;
        EXPECT_EQ(now["req"], (d >> 7) & 1) << t;
        EXPECT_EQ(now["atn"], (d >> 5) & 1) << t;
        EXPECT_EQ(now["cfgbit"], (d >> 4) & 1) << t;
        EXPECT_EQ(now["hs"], (s >> 3) & 1) << t;
    };
    for (size_t i = 0; i < v.changes.size(); ++i) {
        now[v.changes[i].name] = v.changes[i].value;
        if (i + 1 == v.changes.size() || v.changes[i + 1].t != v.changes[i].t) check(v.changes[i].t);
    }
}

class TempFile {
public:
    TempFile() {
        char tmpl[] = "/tmp/velkor-vcd-XXXXXX";
        int fd = mkstemp(tmpl);
        close(fd);
        path = tmpl;
    }
    ~TempFile() { std::remove(path.c_str()); }
    std::string path;
};

TEST(WireTrace, PeriodSixtyShowsThePulseAndTheWordLsbFirst) {
    TempFile file;
    {
        WorkDir dir;
        Harness h;
        plat::SimUnit unit;
        h.plug(&unit);
        std::string error;
        auto trace = plat::open_wire_trace(file.path, error);
        ASSERT_TRUE(trace) << error;
        h.pc.tap = trace.get();
        h.keys.add(plat::key::F6);
        h.keys.add_text("60");
        h.keys.add(plat::key::Enter);
        h.keys.add(plat::key::F10);
        EXPECT_EQ(h.run(), 0);
        trace->flush();  // as the exit path does; the object stays open

        Vcd v = readvcd(file.path);
        EXPECT_EQ(v.timescale, "1 us");
        // The registers as numbers; every line a wire of its own.
        for (const char* r : {"data", "status", "port"}) EXPECT_EQ(v.types[r], "real") << r;
        for (const char* w : {"d0", "d1", "d2", "d3", "d4", "d5", "d6", "d7", "s3", "s4", "s5", "s6", "s7", "req",
                              "atn", "cfgbit", "hs"}) {
            EXPECT_EQ(v.types[w], "wire") << w;
            EXPECT_EQ(v.widths[w], 1) << w;
        }
        expect_lines_agree_with_registers(v);

        // Only changes: no signal repeats its value.
        std::map<std::string, long> last;
        for (const auto& c : v.changes) {
            if (last.count(c.name)) {
                EXPECT_NE(last[c.name], c.value) << c.name << " at " << c.t;
            }
            last[c.name] = c.value;
        }

        auto atn = v.of("atn");
        ASSERT_GE(atn.size(), 3u);  // x, low, high
        EXPECT_EQ(atn[1].value, 0);
        EXPECT_EQ(atn[2].value, 1);
        EXPECT_GE(atn[2].t - atn[1].t, 100000u);

        // cfgbit as each request falls, after the pulse.
        std::vector<int> bits;
        long cfgbit = -1;
        long req = -1;
        for (const auto& c : v.changes) {
            if (c.name == "cfgbit") cfgbit = c.value;
            if (c.name == "req") {
                if (req == 1 && c.value == 0 && c.t > atn[2].t) bits.push_back(int(cfgbit));
                req = c.value;
            }
        }
        ASSERT_EQ(bits.size(), 8u);
        int word = 0;
        for (int k = 0; k < 8; ++k) word |= bits[size_t(k)] << k;
        EXPECT_EQ(word, 207);
        EXPECT_EQ(unit.config_word(), 207);

        auto hs = v.of("hs");
        EXPECT_GE(hs.size(), 1u + 16u);  // falls and rises once per bit
        auto port = v.of("port");
        ASSERT_GE(port.size(), 2u);  // a number has no unknown first value
        EXPECT_EQ(port[0].value, 0x278);
        EXPECT_EQ(port[1].value, 0x279);
    }
}

// A file system of its own, small enough to fill: a tmpfs, where this process
// may mount one.
class SmallFs {
public:
    explicit SmallFs(const char* size) {
        char tmpl[] = "/tmp/velkor-fs-XXXXXX";
        dir = mkdtemp(tmpl);
        mounted = mount("tmpfs", dir.c_str(), "tmpfs", 0, (std::string("size=") + size).c_str()) == 0;
    }
    ~SmallFs() {
        if (mounted) umount2(dir.c_str(), MNT_DETACH);
        rmdir(dir.c_str());
    }
    std::string dir;
    bool mounted = false;
};

struct LossCase {
    const char* name;
    bool small_fs;      // on a full tmpfs, else on /dev/full
    int accesses;       // made after the trace is open
};

class TraceLoss : public testing::TestWithParam<LossCase> {};

// The first failed write stops the trace and is said once, naming the file and
// the reason; nothing after it is said again.
TEST_P(TraceLoss, FirstFailedWriteIsSaidOnceWithItsReason) {
    SmallFs fs("64k");
    std::string path = "/dev/full";
    if (GetParam().small_fs) {
        if (!fs.mounted) GTEST_SKIP() << "cannot mount a tmpfs here";
        path = fs.dir + "/trace.vcd";
    }
    plat::RunReport report;
    std::string error;
    auto trace = plat::open_wire_trace(path, error, &report);
    ASSERT_TRUE(trace) << error;
    uint64_t t = 0;
    for (int i = 0; i < GetParam().accesses; ++i) {
        trace->write(0x278, uint8_t(i), ++t);
        trace->read(0x279, uint8_t(~i), ++t);
    }
    trace->close();
    EXPECT_EQ(report.losses(), std::vector<std::string>{"wire trace: " + path + ": No space left on device"});
    if (GetParam().small_fs) {
        struct stat st {};
        ASSERT_EQ(stat(path.c_str(), &st), 0);
        EXPECT_GT(st.st_size, 0);  // what fitted stays
    }
}

INSTANTIATE_TEST_SUITE_P(WireTrace, TraceLoss,
                         testing::Values(LossCase{"DevFullAtTheHeader", false, 0},
                                         LossCase{"DevFullAfterAccesses", false, 5000},
                                         LossCase{"FullFileSystemMidRun", true, 50000}),
                         [](const auto& i) { return std::string(i.param.name); });

struct LimitCase {
    const char* setting;  // as --wire-trace takes it after max=
    uint64_t bytes;
    const char* said;     // the status line
};

class TraceLimit : public testing::TestWithParam<LimitCase> {};

// A scope pass writes far more than the limit: the file stops short of it,
// ends with a time stamp after the last change, reads back whole, and the
// stop is said once; nothing is lost.
TEST_P(TraceLimit, StopsShortOfItWithAClosingTimeStampAndSaysSo) {
    TempFile file;
    WorkDir dir;
    std::string path, error;
    uint64_t max = 0;
    ASSERT_TRUE(plat::parse_wire_trace(file.path + ",max=" + GetParam().setting, path, max, error)) << error;
    EXPECT_EQ(path, file.path);
    EXPECT_EQ(max, GetParam().bytes);

    Harness h;
    plat::SimUnit unit;
    h.plug(&unit);
    plat::RunReport report;
    auto trace = plat::open_wire_trace(path, error, &report, max);
    ASSERT_TRUE(trace) << error;
    h.pc.tap = trace.get();
    h.keys.add(plat::key::F7);
    h.keys.add_text("x");  // one pass
    h.keys.add(plat::key::F10);
    EXPECT_EQ(h.run(), 0);
    trace->close();

    EXPECT_EQ(report.notices(), std::vector<std::string>{std::string("wire trace stopped at ") + GetParam().said});
    EXPECT_TRUE(report.losses().empty());
    std::ifstream in(file.path, std::ios::binary | std::ios::ate);
    uint64_t size = uint64_t(in.tellg());
    EXPECT_LE(size, max);
    EXPECT_GT(size, max - 300) << "stops at the last access that fits";

    std::ifstream lines(file.path);
    std::string line, last;
    while (std::getline(lines, line)) last = line;
    ASSERT_FALSE(last.empty());
    EXPECT_EQ(last[0], '#') << last;
    Vcd v = readvcd(file.path);
    ASSERT_FALSE(v.changes.empty());
    EXPECT_GT(std::stoull(last.substr(1)), v.changes.back().t);
}

INSTANTIATE_TEST_SUITE_P(WireTrace, TraceLimit,
                         testing::Values(LimitCase{"4K", 4096, "4 KiB"}, LimitCase{"20000", 20000, "20000 bytes"},
                                         LimitCase{"48k", 48 << 10, "48 KiB"}),
                         [](const auto& i) { return case_name(i.param.setting); });

struct SpecCase {
    const char* text;
    const char* path;   // nullptr: a bad value
    uint64_t max;
};

class TraceSpec : public testing::TestWithParam<SpecCase> {};

// Settings come after the last commas; a comma that starts no setting belongs
// to the file's name. A bad value is one line that quotes it.
TEST_P(TraceSpec, FileAndLimit) {
    std::string path, error;
    uint64_t max = 0;
    bool ok = plat::parse_wire_trace(GetParam().text, path, max, error);
    if (!GetParam().path) {
        EXPECT_FALSE(ok);
        EXPECT_EQ(error, std::string("bad value for --wire-trace: ") + GetParam().text +
                             " (FILE[,max=SIZE]: SIZE in bytes or with K, M or G, at least 4K)");
        return;
    }
    ASSERT_TRUE(ok) << error;
    EXPECT_EQ(path, GetParam().path);
    EXPECT_EQ(max, GetParam().max);
}

INSTANTIATE_TEST_SUITE_P(
    WireTrace, TraceSpec,
    testing::Values(SpecCase{"t.vcd", "t.vcd", 256u << 20}, SpecCase{"t.vcd,max=10M", "t.vcd", 10u << 20},
                    SpecCase{"t.vcd,max=4096", "t.vcd", 4096}, SpecCase{"t.vcd,max=3G", "t.vcd", uint64_t(3) << 30},
                    SpecCase{"a,b.vcd", "a,b.vcd", 256u << 20}, SpecCase{"run,2/t.vcd,max=64K", "run,2/t.vcd", 64 << 10},
                    SpecCase{",max=5M", nullptr, 0}, SpecCase{"t.vcd,max=", nullptr, 0},
                    SpecCase{"t.vcd,max=1K", nullptr, 0}, SpecCase{"t.vcd,max=0", nullptr, 0},
                    SpecCase{"t.vcd,max=5Q", nullptr, 0}, SpecCase{"t.vcd,max=5MB", nullptr, 0},
                    SpecCase{"t.vcd,max=-5", nullptr, 0}, SpecCase{"t.vcd,mx=5M", nullptr, 0},
                    SpecCase{"t.vcd,max=1M,max=2M", nullptr, 0}, SpecCase{"t.vcd,max=99999999999G", nullptr, 0}),
    [](const auto& i) { return case_name(i.param.text); });

// Each breach the referee records rises on the breach wire at the access that
// made it and falls a microsecond later; without one it stays low.
TEST(WireTrace, BreachWirePulsesAtEachBreach) {
    TempFile file;
    Harness h;
    plat::SimUnit unit;
    h.plug(&unit);
    plat::report_breaches(h.session, unit.referee());
    unit.referee().allow(plat::Rule::Rest);
    std::string error;
    auto trace = plat::open_wire_trace(file.path, error);
    ASSERT_TRUE(trace) << error;
    h.pc.tap = trace.get();
    makelookup();
    h.call([] {
        getad0();
        armunit();
        // Three samples without the rest wait after each, then a right one.
        for (int n = 0; n < 4; ++n) {
            outportb(0x278, 0x7F);
            waitstatus(0x08, 0x00);
            outportb(0x278, 0xFF);
            waitstatus(0x08, 0x08);
            outportb(0x278, 0x77);
            waitstatus(0x08, 0x00);
            outportb(0x278, 0xFF);
            if (n == 3) waitstatus(0x08, 0x08);
        }
        delay(10);
        getconfig();
    });
    trace->close();

    const auto& breaches = unit.referee().breaches();
    ASSERT_EQ(breaches.size(), 3u);
    Vcd v = readvcd(file.path);
    EXPECT_EQ(v.types["breach"], "wire");
    EXPECT_EQ(v.widths["breach"], 1);
    auto pulses = v.of("breach");
    ASSERT_EQ(pulses.size(), 1u + 2u * breaches.size());
    EXPECT_EQ(pulses[0].value, 0) << "low from the start";
    for (size_t k = 0; k < breaches.size(); ++k) {
        EXPECT_EQ(pulses[1 + 2 * k].t, breaches[k].t_us);
        EXPECT_EQ(pulses[1 + 2 * k].value, 1);
        EXPECT_EQ(pulses[2 + 2 * k].t, breaches[k].t_us + 1);
        EXPECT_EQ(pulses[2 + 2 * k].value, 0);
        // The write at that time is the request made too soon.
        long data = -1;
        for (const auto& c : v.changes)
            if (c.name == "data" && c.t <= breaches[k].t_us) data = c.value;
        EXPECT_EQ(data, 0x7F) << "breach " << k;
    }
    expect_lines_agree_with_registers(v);
}

// A breach at the last access still falls, at the closing time stamp.
TEST(WireTrace, BreachAtTheLastAccessFallsAtTheClosingStamp) {
    TempFile file;
    std::string error;
    auto trace = plat::open_wire_trace(file.path, error);
    ASSERT_TRUE(trace) << error;
    trace->write(0x278, 0xD0, 5);
    trace->breach(9);
    trace->write(0x278, 0x13, 9);
    trace->close();
    Vcd v = readvcd(file.path);
    auto pulses = v.of("breach");
    ASSERT_EQ(pulses.size(), 3u);
    EXPECT_EQ(pulses[1].t, 9u);
    EXPECT_EQ(pulses[2].t, 10u);
    EXPECT_EQ(pulses[2].value, 0);
}

// A trace whose file is removed while it is written: what goes out after
// reaches no one, which is said once, at the next block or at the close.
class TraceRemoved : public testing::TestWithParam<int> {};

TEST_P(TraceRemoved, IsALossSaidOnce) {
    WorkDir w;
    const std::string path = w.file("trace.vcd");
    plat::RunReport report;
    std::string error;
    auto trace = plat::open_wire_trace(path, error, &report);
    ASSERT_TRUE(trace) << error;
    ASSERT_EQ(std::remove(path.c_str()), 0);
    uint64_t t = 0;
    for (int i = 0; i < GetParam(); ++i) {
        trace->write(0x278, uint8_t(i), ++t);
        trace->read(0x279, uint8_t(~i), ++t);
    }
    trace->close();
    EXPECT_EQ(report.losses(), std::vector<std::string>{"wire trace: " + path + ": the file was removed while being written"});
}

INSTANTIATE_TEST_SUITE_P(WireTrace, TraceRemoved, testing::Values(10, 50000),
                         [](const auto& i) { return i.param < 1000 ? std::string("SaidAtTheClose") : std::string("SaidAtABlock"); });

// Two runs on one trace would mix their accesses: the second is refused with
// one line naming the file, and the first's trace is left as it is.
TEST(WireTrace, HeldByOneRunIsRefusedToAnother) {
    WorkDir w;
    const std::string path = w.file("trace.vcd");
    std::string error;
    auto first = plat::open_wire_trace(path, error);
    ASSERT_TRUE(first) << error;
    first->write(0x278, 0x20, 1);
    first->flush();
    struct stat before {};
    ASSERT_EQ(stat(path.c_str(), &before), 0);
    EXPECT_EQ(plat::open_wire_trace(path, error), nullptr);
    EXPECT_EQ(error.rfind("the wire trace " + path + " is in use by another run of velkor", 0), 0u) << error;
    EXPECT_EQ(error.find('\n'), std::string::npos);
    struct stat after {};
    ASSERT_EQ(stat(path.c_str(), &after), 0);
    EXPECT_EQ(after.st_size, before.st_size) << "not emptied by the refused run";
    first->close();
    first.reset();
    EXPECT_NE(plat::open_wire_trace(path, error), nullptr) << "free again: " << error;
}

TEST(WireTrace, CannotCreateGivesOneLine) {
    std::string error;
    EXPECT_EQ(plat::open_wire_trace("/nonexistent-dir/x.vcd", error), nullptr);
    EXPECT_EQ(error, "cannot create the wire trace /nonexistent-dir/x.vcd: No such file or directory");
}

}  // namespace
}  // namespace velkor::test
