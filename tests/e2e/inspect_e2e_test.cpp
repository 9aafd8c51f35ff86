// velkor --inspect on what a replay plays besides sessions: audio files as
// soxi and sox's stat tell them and as their samples were written; a frame
// CSV of --save as its own rows tell it; every file a replay refuses refused
// with the replay's line; and a long file, with a note every second, that a
// stop signal ends with its status.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <csignal>
#include <cstdlib>
#include <regex>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "e2e/child.h"
#include "e2e/keyvalues.h"
#include "support/pngread.h"
#include "support/shell.h"
#include "support/workdir.h"

namespace velkor::test {
namespace {

using namespace std::chrono_literals;

// velkor --inspect path in the C locale: its output, status, standard error.
struct Inspected {
    int status = -1;
    std::string out, err;
};

Inspected inspect(const std::string& path) {
    const std::string err = path + ".inspect-err";
    ShellRun r = run_shell("LC_ALL=C " + std::string(VELKOR_BINARY) + " --inspect " + shell_quote(path) + " 2>" +
                           shell_quote(err) + " </dev/null");
    return {r.status, r.out, slurp(err)};
}

double soxi(const char* flag, const std::string& path) {
    ShellRun r = run_shell(std::string("soxi ") + flag + " " + shell_quote(path) + " 2>/dev/null");
    return r.status == 0 ? std::strtod(r.out.c_str(), nullptr) : NAN;
}

// sox's stat of the first channel, at full scale +-1, to six decimals.
struct SoxStat {
    double min = NAN, max = NAN, mean = NAN;
};

SoxStat sox_stat(const std::string& path) {
    ShellRun r = run_shell("LC_ALL=C sox " + shell_quote(path) + " -n remix 1 stat 2>&1");
    SoxStat st;
    std::stringstream s(r.out);
    for (std::string l; std::getline(s, l);) {
        const double v = std::strtod(l.c_str() + std::min(l.size(), l.find(':') + 1), nullptr);
        if (l.rfind("Minimum amplitude:", 0) == 0) st.min = v;
        if (l.rfind("Maximum amplitude:", 0) == 0) st.max = v;
        if (l.rfind("Mean    amplitude:", 0) == 0) st.mean = v;
    }
    return st;
}

// A value velkor printed, as the float it holds.
float as_float(const std::string& s) { return float(std::strtod(s.c_str(), nullptr)); }

TEST(Inspect, AudioFilesAsSoxiAndTheirOwnSamplesTellThem) {
    TempDir d;
    ShellRun made = run_shell("/usr/bin/python3 " VELKOR_SOURCE_DIR "/tests/e2e/audio.py " + shell_quote(d.path()) +
                              " 2>&1");
    ASSERT_EQ(made.status, 0) << made.out;
    std::stringstream rows(made.out);
    int n = 0;
    std::string name, format;
    int channels = 0, sox_stats = 0, exact = 0;
    uint64_t count = 0;
    double rate = 0, first = 0, last = 0, min = 0, max = 0, mean = 0;
    while (rows >> name >> format >> channels >> sox_stats >> exact >> count >> rate >> first >> last >> min >> max >>
           mean) {
        ++n;
        SCOPED_TRACE(name);
        const std::string path = d.file(name);
        Inspected v = inspect(path);
        ASSERT_EQ(v.status, 0) << v.err;
        auto k = key_values(v.out);
        EXPECT_EQ(k["format"].rfind(format + " (", 0), 0u) << v.out;
        EXPECT_EQ(k["channel"], "1 of " + std::to_string(channels) + " (the first)");
        EXPECT_EQ(soxi("-c", path), channels);

        // The length and rate are soxi's.
        EXPECT_EQ(k["samples"], std::to_string(count));
        EXPECT_EQ(std::stod(k["samples"]), soxi("-s", path));
        EXPECT_EQ(std::stod(k["rate_hz"]), rate);
        EXPECT_EQ(std::stod(k["rate_hz"]), soxi("-r", path));
        EXPECT_NEAR(std::stod(k["duration_s"]), soxi("-D", path), 1e-6);  // soxi's six decimals
        EXPECT_DOUBLE_EQ(std::stod(k["duration_s"]), double(count) / rate);

        // The samples as written; a lossy file's within sox's 16 bits of them.
        const std::pair<const char*, double> values[] = {{"first", first}, {"last", last}, {"min", min}, {"max", max}};
        for (const auto& [key, want] : values) {
            if (exact)
                EXPECT_EQ(as_float(k[key]), float(want)) << key << ": " << k[key];
            else
                EXPECT_NEAR(std::stod(k[key]), want, 4.0 / 32768) << key;
        }
        EXPECT_NEAR(std::stod(k["mean"]), mean, exact ? 1e-12 : 4.0 / 32768);

        if (sox_stats) {
            const SoxStat st = sox_stat(path);
            const double within = exact ? 1e-6 : 4.0 / 32768;
            EXPECT_NEAR(std::stod(k["min"]), st.min, within);
            EXPECT_NEAR(std::stod(k["max"]), st.max, within);
            EXPECT_NEAR(std::stod(k["mean"]), st.mean, within);
        }
    }
    EXPECT_TRUE(rows.eof()) << made.out;
    EXPECT_GT(n, 0) << made.out;
}

// A frame saved by a real run, and the session saved beside it: what they
// play is the CSV's rows, its volts at the step of its times.
TEST(Inspect, AFrameOfSaveAsItsOwnRowsTellIt) {
    WorkDir d;
    ShellRun run = run_shell(std::string(VELKOR_BINARY) +
                             " --display none --save d --keys 'F7 wait=1 Esc F10' </dev/null >/dev/null 2>&1");
    ASSERT_EQ(run.status, 0);
    const std::string csv = d.file("d/scope-0001.csv");
    std::stringstream text(slurp(csv));
    std::string header;
    ASSERT_TRUE(std::getline(text, header));
    ASSERT_EQ(header, "column,time_us,code,volts");
    std::vector<double> times, volts;
    for (std::string l; std::getline(text, l);) {
        int column = 0, code = 0;
        double t = 0, v = 0;
        ASSERT_EQ(std::sscanf(l.c_str(), "%d,%lf,%d,%lf", &column, &t, &code, &v), 4) << l;
        times.push_back(t);
        volts.push_back(v);
    }
    ASSERT_GE(times.size(), 2u);
    const double step_us = times[1] - times[0];
    for (size_t i = 1; i < times.size(); ++i) ASSERT_DOUBLE_EQ(times[i] - times[i - 1], step_us) << "row " << i;
    double sum = 0;
    for (double v : volts) sum += v;

    // The session holds each sample as its float, the CSV to six decimals.
    for (const auto& [file, within] : {std::pair{"d/scope-0001.csv", 0.0}, std::pair{"d/scope-0001.sr", 5e-7}}) {
        SCOPED_TRACE(file);
        Inspected v = inspect(d.file(file));
        ASSERT_EQ(v.status, 0) << v.err;
        auto k = key_values(v.out);
        EXPECT_EQ(k["samples"], std::to_string(volts.size()));
        EXPECT_DOUBLE_EQ(std::stod(k["rate_hz"]), 1e6 / step_us);
        EXPECT_DOUBLE_EQ(std::stod(k["duration_s"]), double(volts.size()) * step_us / 1e6);
        const std::pair<const char*, double> values[] = {{"first", volts.front()},
                                                         {"last", volts.back()},
                                                         {"min", *std::min_element(volts.begin(), volts.end())},
                                                         {"max", *std::max_element(volts.begin(), volts.end())}};
        for (const auto& [key, want] : values) {
            if (within == 0)
                EXPECT_EQ(as_float(k[key]), float(want)) << key << ": " << k[key];
            else
                EXPECT_NEAR(std::stod(k[key]), want, within) << key;
        }
        EXPECT_NEAR(std::stod(k["mean"]), sum / double(volts.size()), 1e-6);
    }
    EXPECT_EQ(key_values(inspect(csv).out)["format"], "velkor frame CSV");
}

struct Refused {
    const char* name;
    const char* make;  // in the test's folder
    const char* file;
    const char* says;  // after "velkor: FILE: "
    bool at_start;     // the replay refuses it too, with the same line
};

#define PY_WAV(FRAMES)                                                                                          \
    "/usr/bin/python3 -c \"import wave;w=wave.open('t.wav','wb');w.setnchannels(1);w.setsampwidth(2);"          \
    "w.setframerate(8000);w.writeframes(" FRAMES ");w.close()\""

const Refused refusals[] = {
    {"NoSuchFile", "true", "none.wav", "No such file or directory", true},
    {"ADirectory", "mkdir d.wav", "d.wav", "Is a directory", true},
    {"AFifo", "mkfifo f.wav", "f.wav", "not a regular file (a recording is read from a file)", true},
    {"AnEmptyFile", ": > e.wav", "e.wav", "not a recording velkor reads", true},
    {"AText", "printf 'no recording, a note\\n' > n.txt", "n.txt", "not a recording velkor reads", true},
    {"AFrameCsvOfNoRows", "printf 'column,time_us,code,volts\\n' > scope-0001.csv", "scope-0001.csv", "no samples",
     true},
    {"AFrameCsvWithABadRow", "printf 'column,time_us,code,volts\\n0,0,128,0.0\\n1,100,x,0.1\\n' > scope-0001.csv",
     "scope-0001.csv", "not a recording velkor reads: line 3 is not a row of column,time_us,code,volts", true},
    {"AWavOfNoSamples", PY_WAV("b''"), "t.wav", "no samples", true},
    {"AWavCutInItsHeader", PY_WAV("bytes(200)") " && truncate -s 30 t.wav", "t.wav", "not a recording velkor reads",
     true},
    // Read only as it plays: the replay's loss, inspect's refusal.
    {"AFloatWavWithANaN",
     "/usr/bin/python3 -c \"import struct;d=struct.pack('<4f',0.5,0.25,float('nan'),1);"
     "open('f.wav','wb').write(b'RIFF'+struct.pack('<I',4+26+12+8+len(d))+b'WAVEfmt '+"
     "struct.pack('<IHHIIHHH',18,3,1,100,400,4,32,0)+b'fact'+struct.pack('<II',4,4)+b'data'+struct.pack('<I',len(d))+d)\"",
     "f.wav", "sample 2 is not a finite number", false},
};

class InspectRefuses : public testing::TestWithParam<Refused> {};

TEST_P(InspectRefuses, WithTheReplaysLineAndStatusTwo) {
    const Refused& c = GetParam();
    WorkDir d;
    ASSERT_EQ(run_shell(std::string(c.make) + " 2>&1").status, 0) << c.make;
    Inspected v = inspect(c.file);
    EXPECT_EQ(v.status, 2);
    EXPECT_EQ(v.out, "");
    EXPECT_EQ(v.err, "velkor: " + std::string(c.file) + ": " + c.says + "\n");
    if (!c.at_start) return;
    ShellRun replay = run_shell("LC_ALL=C " + std::string(VELKOR_BINARY) + " --signal file=" + c.file +
                                " 2>&1 </dev/null >/dev/null");
    EXPECT_EQ(replay.status, 2);
    EXPECT_EQ(replay.out, v.err);
}

INSTANTIATE_TEST_SUITE_P(EndToEnd, InspectRefuses, testing::ValuesIn(refusals),
                         [](const auto& info) { return std::string(info.param.name); });

// 2^35 samples of silence (64 GiB, sparse) in an RF64 file, whose sizes are
// 64-bit: minutes of reading for any machine.
constexpr uint64_t long_count = uint64_t(1) << 35;

bool make_long_wav(const std::string& path, std::string& why) {
    const std::string py = "import struct\n"
                           "n=" + std::to_string(long_count) + "\n"
                           "f=open('" + path + "','wb')\n"
                           "f.write(b'RF64'+struct.pack('<I',0xFFFFFFFF)+b'WAVE')\n"
                           "f.write(b'ds64'+struct.pack('<IQQQI',28,4+36+8+2*n,2*n,n,0))\n"
                           "f.write(b'fmt '+struct.pack('<IHHIIHH',16,1,1,48000,96000,2,16))\n"
                           "f.write(b'data'+struct.pack('<I',0xFFFFFFFF))\n"
                           "f.truncate(f.tell()+2*n)\n";
    ShellRun made = run_shell("/usr/bin/python3 -c " + shell_quote(py) + " 2>&1");
    why = made.out;
    return made.status == 0;
}

TEST(Inspect, ALongFileIsToldAsItIsReadAndAStopSignalEndsIt) {
    WorkDir d;
    std::string why;
    if (!make_long_wav(d.file("long.wav"), why)) GTEST_SKIP() << "no sparse file of 64 GiB here: " << why;
    const std::regex note("velkor: long\\.wav: ([0-9]+) of " + std::to_string(long_count) + " samples read");
    for (int sig : {SIGTERM, SIGINT, SIGHUP}) {
        SCOPED_TRACE(sig);
        // Files of each run's own: a line of the last run's is no note of this one.
        const std::string out = d.file("out-" + std::to_string(sig)), err_file = d.file("err-" + std::to_string(sig));
        pid_t pid = start_child(d.path(), {VELKOR_BINARY, "--inspect", "long.wav"}, out, err_file);
        ASSERT_GT(pid, 0);
        // The first note comes after a second of reading; a loaded machine may take far longer to get there.
        const auto until = std::chrono::steady_clock::now() + 120s;
        while (slurp(err_file).find('\n') == std::string::npos && std::chrono::steady_clock::now() < until)
            std::this_thread::sleep_for(20ms);
        ASSERT_EQ(kill(pid, sig), 0);
        int status = wait_exit(pid, 60s);
        if (status < 0) {
            kill(pid, SIGKILL);
            wait_exit(pid, 60s);
        }
        EXPECT_EQ(status, 128 + sig);
        EXPECT_EQ(slurp(out), "") << "nothing told of a file not read to its end";
        std::stringstream err(slurp(err_file));
        uint64_t before = 0;
        int notes = 0;
        for (std::string l; std::getline(err, l); ++notes) {
            std::smatch m;
            ASSERT_TRUE(std::regex_match(l, m, note)) << l;
            const uint64_t read = std::stoull(m[1]);
            EXPECT_GT(read, before) << l;
            EXPECT_LT(read, long_count) << l;
            before = read;
        }
        EXPECT_GE(notes, 1) << "a note on a file that takes more than a second";
    }
}

}  // namespace
}  // namespace velkor::test
