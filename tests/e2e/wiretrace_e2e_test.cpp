// The wire trace of a real session, read back by GTKWave's own VCD reader
// (vcd2fst, then fst2vcd): it must take the file as it stands after F10 or
// SIGTERM, and give back the same changes.
#include <gtest/gtest.h>
#include <sys/mount.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <csignal>
#include <cstdio>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <tuple>
#include <vector>

#include "e2e/tmux.h"
#include "support/names.h"
#include "support/shell.h"

namespace velkor::test {
namespace {

struct Change {
    long long t;
    std::string name;
    std::string value;
    bool operator<(const Change& o) const { return std::tie(t, name, value) < std::tie(o.t, o.name, o.value); }
    bool operator==(const Change& o) const = default;
};

// The value changes of a VCD text, by variable name; vectors without their
// leading zeros, so two writers' spellings compare equal.
std::vector<Change> changes(const std::string& vcd) {
    std::map<std::string, std::string> names;
    std::vector<Change> out;
    std::istringstream in(vcd);
    long long t = -1;
    for (std::string tok; in >> tok;) {
        if (tok == "$var") {
            std::string type, width, id, name;
            in >> type >> width >> id >> name;
            names[id] = name;
        } else if (tok[0] == '#') {
            t = std::stoll(tok.substr(1));
        } else if (t >= 0 && (tok[0] == 'r' || tok[0] == 'R')) {
            std::string id;
            in >> id;
            out.push_back({t, names[id], tok.substr(1)});
        } else if (t >= 0 && (tok[0] == 'b' || tok[0] == 'B')) {
            std::string id;
            in >> id;
            std::string v = tok.substr(1);
            v.erase(0, std::min(v.find_first_not_of('0'), v.size() - 1));
            out.push_back({t, names[id], v});
        } else if (t >= 0 && tok.size() >= 2 && std::string("01xXzZ").find(tok[0]) != std::string::npos) {
            out.push_back({t, names[tok.substr(1)], tok.substr(0, 1)});
        }
    }
    std::sort(out.begin(), out.end());
    return out;
}

int shell(const std::string& cmd, std::string* out = nullptr) {
    ShellRun r = run_shell(cmd);
    if (out) *out += r.out;
    return r.status;
}

// GTKWave's reader takes the file and gives back the same changes.
void expect_gtkwave_reads(const std::string& dir) {
    std::string trace = dir + "/trace.vcd";
    ASSERT_EQ(shell("vcd2fst " + trace + " " + dir + "/trace.fst >/dev/null 2>&1"), 0) << slurp(trace);
    std::string back;
    ASSERT_EQ(shell("fst2vcd " + dir + "/trace.fst 2>/dev/null", &back), 0);
    auto ours = changes(slurp(trace));
    auto theirs = changes(back);
    ASSERT_GT(ours.size(), 20u);
    // fst2vcd adds the initial x of every variable at time 0.
    std::erase_if(theirs, [](const Change& c) { return c.t == 0 && c.value.find('x') != std::string::npos; });
    std::erase_if(ours, [](const Change& c) { return c.t == 0 && c.value.find('x') != std::string::npos; });
    EXPECT_EQ(ours, theirs);
}

// The configuration bits of a trace: the configuration line as each request
// line falls.
std::string config_bits(const std::string& vcd) {
    std::string cfgbit = "x", bits;
    for (const Change& c : changes(vcd)) {
        if (c.name == "cfgbit") cfgbit = c.value;
        if (c.name == "req" && c.value == "0") bits += cfgbit;
    }
    return bits;
}

TEST(WireTraceEndToEnd, APeriodEntryEndedByF10ReadsBackInGtkwave) {
    Tmux t("--wire-trace trace.vcd");
    ASSERT_TRUE(t.wait_for("MORLESK VELKOR Rev 1.0"));
    ASSERT_TRUE(t.set_period(60)) << t.text();
    t.keys("F10");
    ASSERT_EQ(t.wait_exit(), 0);
    expect_gtkwave_reads(t.dir());

    // The attention pulse, then the word 207 least significant bit first.
    std::string vcd = slurp(t.dir() + "/trace.vcd");
    long long atn_low = -1, atn_high = -1;
    for (const Change& c : changes(vcd)) {
        if (c.name == "atn" && c.value == "0" && atn_low < 0) atn_low = c.t;
        if (c.name == "atn" && c.value == "1" && atn_low >= 0 && atn_high < 0) atn_high = c.t;
    }
    EXPECT_GE(atn_high - atn_low, 100000);
    EXPECT_EQ(config_bits(vcd), "11110011");
}

// The lines as sigrok reads them (-O bits): a string of 0 and 1 per channel,
// one character a microsecond.
std::map<std::string, std::string> sigrok_bits(const std::string& trace) {
    std::string out;
    EXPECT_EQ(shell("sigrok-cli -I vcd -i " + trace + " -O bits 2>&1", &out), 0) << out;
    std::map<std::string, std::string> bits;
    std::istringstream in(out);
    for (std::string line; std::getline(in, line);) {
        size_t colon = line.find(':');
        if (colon == std::string::npos || line.find_first_not_of("01 ", colon + 1) != std::string::npos) continue;
        std::string& b = bits[line.substr(0, colon)];
        for (char c : line.substr(colon + 1))
            if (c != ' ') b += c;
    }
    return bits;
}

// Where a line changes, and to what, from its sigrok samples (starting at 0).
std::vector<std::pair<long long, char>> edges(const std::string& samples) {
    std::vector<std::pair<long long, char>> e;
    char last = '0';
    for (size_t i = 0; i < samples.size(); ++i)
        if (samples[i] != last) e.push_back({(long long)i, last = samples[i]});
    return e;
}

// Where bit k of a register changes, from the trace's numbers (starting at 0).
std::vector<std::pair<long long, char>> edges(const std::vector<Change>& all, const std::string& reg, int k) {
    std::vector<std::pair<long long, char>> e;
    char last = '0';
    for (const Change& c : all) {
        if (c.name != reg) continue;
        char bit = char('0' + ((std::stol(c.value) >> k) & 1));
        if (bit != last) e.push_back({c.t, last = bit});
    }
    return e;
}

// A session as Debian's sigrok reads it: every data and status line has a
// channel, and d7 (the request line) and s3 (the handshake), like every other
// line, change where the trace's registers say.
TEST(WireTraceEndToEnd, SigrokReadsEachLineAsTheRegistersSay) {
    Tmux t("--wire-trace trace.vcd --signal dc,offset=0.7");
    ASSERT_TRUE(t.wait_for("MORLESK VELKOR Rev 1.0"));
    ASSERT_TRUE(t.set_period(60)) << t.text();
    t.keys("F1");
    ASSERT_TRUE(t.wait_for("A/D reading"));
    t.keys("Escape");
    ASSERT_TRUE(t.wait_for("F10 - exit"));
    t.keys("F10");
    ASSERT_EQ(t.wait_exit(), 0);

    auto bits = sigrok_bits(t.dir() + "/trace.vcd");
    auto all = changes(slurp(t.dir() + "/trace.vcd"));
    ASSERT_EQ(edges(bits["d7"]), edges(all, "data", 7));
    ASSERT_EQ(edges(bits["s3"]), edges(all, "status", 3));
    EXPECT_GE(edges(bits["d7"]).size(), 16u) << "a request and a release for each bit of the word";
    EXPECT_GE(edges(bits["s3"]).size(), 16u) << "an answer and a rest for each bit of the word";
    for (int k = 0; k < 8; ++k) {
        std::string d = "d" + std::to_string(k);
        EXPECT_EQ(edges(bits[d]), edges(all, "data", k)) << d;
    }
    for (int k = 3; k < 8; ++k) {
        std::string s = "s" + std::to_string(k);
        EXPECT_EQ(edges(bits[s]), edges(all, "status", k)) << s;
    }
}

struct CrashCase {
    const char* name;
    int sig;
};

class WireTraceCrash : public testing::TestWithParam<CrashCase> {};

// Ctrl+\ or a crash, with the program waiting at a prompt: the buffer was
// never written out in the run, yet the file holds every access up to the
// signal, and the terminal is back as it was.
TEST_P(WireTraceCrash, TheFileHoldsEveryAccessUpToTheSignal) {
    Tmux t("--wire-trace trace.vcd");
    ASSERT_TRUE(t.wait_for("MORLESK VELKOR Rev 1.0"));
    ASSERT_TRUE(t.set_period(60)) << t.text();
    t.keys("F3");
    ASSERT_TRUE(t.wait_for("Enter trigger level in volts :"));
    t.signal(GetParam().sig);
    ASSERT_EQ(t.wait_exit(), 128 + GetParam().sig);
    EXPECT_TRUE(t.stty_unchanged());

    std::string vcd = slurp(t.dir() + "/trace.vcd");
    ASSERT_FALSE(vcd.empty());
    EXPECT_EQ(vcd.back(), '\n') << "ends with a whole line";
    EXPECT_EQ(config_bits(vcd), "11110011");
    // The transfer's last access, the status read after the last rest, is there.
    auto all = changes(vcd);
    auto last = std::find_if(all.rbegin(), all.rend(), [](const Change& c) { return c.name == "hs"; });
    ASSERT_NE(last, all.rend());
    EXPECT_EQ(last->value, "1");
    expect_gtkwave_reads(t.dir());
}

INSTANTIATE_TEST_SUITE_P(WireTraceEndToEnd, WireTraceCrash,
                         testing::Values(CrashCase{"Sigquit", SIGQUIT}, CrashCase{"Sigsegv", SIGSEGV},
                                         CrashCase{"Sigabrt", SIGABRT}),
                         [](const auto& i) { return std::string(i.param.name); });

TEST(WireTraceEndToEnd, ATraceEndedBySigtermIsComplete) {
    Tmux t("--wire-trace trace.vcd");
    ASSERT_TRUE(t.wait_for("MORLESK VELKOR Rev 1.0"));
    t.keys("F1");
    ASSERT_TRUE(t.wait_for("A/D reading"));
    t.signal(SIGTERM);
    ASSERT_EQ(t.wait_exit(), 143);
    expect_gtkwave_reads(t.dir());
}

// A file system of its own, small enough to fill: a tmpfs, where this process
// may mount one.
class SmallFs {
public:
    SmallFs() {
        char tmpl[] = "/tmp/velkor-fs-XXXXXX";
        dir = mkdtemp(tmpl);
        mounted = mount("tmpfs", dir.c_str(), "tmpfs", 0, "size=64k") == 0;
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
    bool small_fs;  // the trace on a tmpfs that fills, else on /dev/full
    bool scope;     // what fills it: the oscilloscope, else one period entry
};

class WireTraceLoss : public testing::TestWithParam<LossCase> {};

// A trace that cannot be written is said on the status line while the run goes
// on, on standard error once the terminal is back, and the run ends with 1.
TEST_P(WireTraceLoss, SaidOnTheStatusLineAndOnStderrAndTheRunEndsWithOne) {
    SmallFs fs;
    std::string path = "/dev/full";
    if (GetParam().small_fs) {
        if (!fs.mounted) GTEST_SKIP() << "cannot mount a tmpfs here";
        path = fs.dir + "/trace.vcd";
    }
    const std::string line = "wire trace: " + path + ": No space left on device";
    Tmux t("--wire-trace " + path, 120, 26);
    ASSERT_TRUE(t.wait_for("MORLESK VELKOR Rev 1.0"));
    if (GetParam().scope) {
        t.keys("F7");
        ASSERT_TRUE(t.wait_for(line)) << t.text();
        t.keys("x");
    } else {
        ASSERT_TRUE(t.set_period(60)) << t.text();
        EXPECT_TRUE(t.wait_for(line)) << t.text();
    }
    ASSERT_TRUE(t.wait_for("F10 - exit")) << t.text();
    t.keys("F10");
    EXPECT_EQ(t.wait_exit(), 1);
    EXPECT_EQ(slurp(t.dir() + "/stderr.txt"), "velkor: " + line + "\n");
    EXPECT_TRUE(t.stty_unchanged());
}

INSTANTIATE_TEST_SUITE_P(WireTraceEndToEnd, WireTraceLoss,
                         testing::Values(LossCase{"DevFull", false, false}, LossCase{"FullFileSystemUnderTheScope", true, true}),
                         [](const auto& i) { return std::string(i.param.name); });

// The limit reached under the scope: the status line says so, the run goes on
// and ends with 0, standard error says it again, and the file is whole.
TEST(WireTraceEndToEnd, ALimitedTraceStopsSaysSoAndStaysReadable) {
    Tmux t("--wire-trace trace.vcd,max=64K");
    ASSERT_TRUE(t.wait_for("MORLESK VELKOR Rev 1.0"));
    t.keys("F7");
    ASSERT_TRUE(t.wait_for("wire trace stopped at 64 KiB")) << t.text();
    t.keys("x");
    ASSERT_TRUE(t.wait_for("F10 - exit")) << t.text();
    t.keys("F10");
    EXPECT_EQ(t.wait_exit(), 0);
    EXPECT_EQ(slurp(t.dir() + "/stderr.txt"), "velkor: wire trace stopped at 64 KiB\n");
    std::string vcd = slurp(t.dir() + "/trace.vcd");
    EXPECT_LE(vcd.size(), 65536u);
    EXPECT_GT(vcd.size(), 65536u - 300);
    expect_gtkwave_reads(t.dir());
}

}  // namespace
}  // namespace velkor::test
