// The protocol decoder as a user runs it: sigrok-cli, with SIGROKDECODE_DIR at
// the repository's decoders, on wire traces of the simulated unit driven
// in-process through exchanges right and wrong.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <functional>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "link.h"
#include "platform.h"
#include "port/sim/simunit.h"
#include "port/wiretrace.h"
#include "services/run/breachreport.h"
#include "support/harness.h"
#include "support/shell.h"
#include "support/simunit_access.h"
#include "support/workdir.h"

namespace velkor::test {
namespace {

constexpr uint16_t data_reg = 0x278, status_reg = 0x279;

// What the decoder says about a trace: one line per annotation, the longest
// text of each. Anything else on the output (a Python error) fails the test.
std::vector<std::string> decode(const std::string& trace, const std::string& decoder = "velkor") {
    std::string cmd = "SIGROKDECODE_DIR=" VELKOR_SOURCE_DIR "/decoders sigrok-cli -I vcd -i " + trace + " -P " +
                      decoder + " -A velkor 2>&1";
    ShellRun r = run_shell(cmd);
    const std::string& out = r.out;
    EXPECT_EQ(r.status, 0) << out;
    std::vector<std::string> lines;
    std::istringstream in(out);
    for (std::string line; std::getline(in, line);) {
        const std::string prefix = "velkor-1: ";
        EXPECT_EQ(line.rfind(prefix, 0), 0u) << line;
        if (line.rfind(prefix, 0) == 0) lines.push_back(line.substr(prefix.size()));
    }
    return lines;
}

std::set<std::string> warnings(const std::vector<std::string>& lines) {
    static const char* const marks[] = {"shorter than", "never answered", "still low", "ended after", "opens no"};
    std::set<std::string> w;
    for (const std::string& l : lines)
        for (const char* m : marks)
            if (l.find(m) != std::string::npos) w.insert(l);
    return w;
}

// Bounded, so that a unit that does not answer cannot hold the test.
bool poll(uint8_t want_hs) {
    for (int i = 0; i < 1000; ++i)
        if ((inportb(status_reg) & 0x08) == want_hs) return true;
    return false;
}

// One configuration bit, each phase of the handshake waited for.
void config_bit(int bit) {
    outportb(data_reg, bit ? 0xF0 : 0xE0);
    outportb(data_reg, bit ? 0x70 : 0x60);
    poll(0x00);
    outportb(data_reg, 0xF0);
    poll(0x08);
}

void attention(uint16_t ms) {
    outportb(data_reg, 0xD0);
    delay(ms);
    outportb(data_reg, 0xF0);
    delay(1);
}

struct WrongCase {
    const char* name;
    std::function<void(plat::SimUnit&)> exchange;  // run after one right transfer
    std::set<std::string> said;
    std::set<plat::Rule> breaks;  // what the unit's referee holds against it
};

class WrongExchange : public testing::TestWithParam<WrongCase> {};

// A right transfer first, then the wrong exchange: the decoder warns of that
// one, and of nothing else; the unit's referee agrees.
TEST_P(WrongExchange, GivesItsWarning) {
    WorkDir dir;
    Harness h;
    plat::SimUnit unit;
    h.plug(&unit);
    for (plat::Rule r : GetParam().breaks) unit.referee().allow(r);
    std::string error;
    auto trace = plat::open_wire_trace(dir.file("trace.vcd"), error);
    ASSERT_TRUE(trace) << error;
    h.pc.tap = trace.get();
    plat::report_breaches(h.session, unit.referee());  // the trace carries the breach wire too
    makelookup();
    EXPECT_EQ(h.call([&] {
        configvelkor(207);
        GetParam().exchange(unit);
    }), 0);
    trace->close();

    auto lines = decode(dir.file("trace.vcd"));
    ASSERT_FALSE(lines.empty());
    EXPECT_EQ(lines[9], "configuration word 207 (0xcf): period 60 us");
    EXPECT_EQ(warnings(lines), GetParam().said);
    std::set<plat::Rule> broken;
    for (unsigned r = 0; r < plat::rules; ++r)
        if (unit.referee().count(plat::Rule(r)) > 0) broken.insert(plat::Rule(r));
    EXPECT_EQ(broken, GetParam().breaks);
}

INSTANTIATE_TEST_SUITE_P(
    Decoder, WrongExchange,
    testing::Values(
        WrongCase{"PulseShorterThan100ms",
                  [](plat::SimUnit&) {
                      attention(50);
                      inportb(status_reg);
                  },
                  {"pulse 0xD0 of 50.0 ms: shorter than 100 ms"},
                  {plat::Rule::Pulse}},
        WrongCase{"ConversionPulseShorterThan100ms",
                  [](plat::SimUnit&) {
                      outportb(data_reg, 0xC0);
                      delay(99);
                      outportb(data_reg, 0xE0);
                  },
                  {"pulse 0xC0 of 99.0 ms: shorter than 100 ms",
                   "single conversion ended after 0 of 2 nibbles"},
                  {plat::Rule::Pulse}},
        WrongCase{"PulseOfNoExchange",
                  [](plat::SimUnit&) {
                      outportb(data_reg, 0x90);
                      delay(100);
                      outportb(data_reg, 0xF0);
                  },
                  {"pulse 0x90 opens no exchange of this unit"},
                  {plat::Rule::Pattern}},
        WrongCase{"RequestBeforeTheRest",
                  [](plat::SimUnit&) {
                      attention(100);
                      // The first bit released, the second requested without
                      // waiting for the unit's rest.
                      outportb(data_reg, 0xF0);
                      outportb(data_reg, 0x70);
                      poll(0x00);
                      outportb(data_reg, 0xF0);
                      outportb(data_reg, 0xE0);
                      outportb(data_reg, 0x60);
                      poll(0x00);
                      outportb(data_reg, 0xF0);
                      poll(0x08);
                      for (int k = 2; k < 8; ++k) config_bit(1);
                  },
                  {"request while the answer line is still low: no rest after the last release"},
                  {plat::Rule::Rest}},
        WrongCase{"RequestNeverAnsweredWithinTheTrace",
                  [](plat::SimUnit& unit) {
                      faults(unit).stuck = plat::SimUnit::Stuck::High;
                      attention(100);
                      outportb(data_reg, 0xF0);
                      outportb(data_reg, 0x70);
                      poll(0x00);
                  },
                  {"request never answered within the trace", "configuration transfer ended after 0 of 8 bits"},
                  {}},
        WrongCase{"RequestGivenUpByTheProgram",
                  [](plat::SimUnit& unit) {
                      faults(unit).stuck = plat::SimUnit::Stuck::High;
                      configvelkor(100);
                  },
                  {"request never answered", "configuration transfer ended after 0 of 8 bits"},
                  {plat::Rule::Answer}}),
    [](const auto& i) { return std::string(i.param.name); });

// The trace as a logic analyser on the cable would have it: pin 11 itself,
// not the register's inverted BUSY.
void write_as_cable(const std::string& from, const std::string& to) {
    std::ifstream in(from);
    std::ofstream out(to);
    std::string s7_id;
    for (std::string line; std::getline(in, line);) {
        std::istringstream words(line);
        std::string w, type, width, id, name;
        words >> w;
        if (w == "$var" && words >> type >> width >> id >> name && name == "s7") s7_id = id;
        if (!s7_id.empty() && line.size() == 1 + s7_id.size() && line.compare(1, std::string::npos, s7_id) == 0 &&
            (line[0] == '0' || line[0] == '1'))
            line[0] = line[0] == '0' ? '1' : '0';
        out << line << "\n";
    }
}

struct SourceCase {
    const char* name;
    bool cable;          // the file has pin 11's level
    const char* option;  // as given to the decoder
    bool right;          // whether the codes come out as the unit sent them
};

class Source : public testing::TestWithParam<SourceCase> {};

// Codes fed to the unit come out of the decoder as the unit sent them, every
// value of a byte in both nibbles: four single conversions, then a capture of
// 641 samples numbered from the arming. A cable recording needs source=cable.
TEST_P(Source, CodesAsTheUnitSentThem) {
    WorkDir dir;
    Harness h;
    plat::SimUnit unit;
    h.plug(&unit);
    std::vector<uint8_t> codes(256);
    for (int i = 0; i < 256; ++i) codes[size_t(i)] = uint8_t(i * 37 + 11);  // a permutation of 0..255
    feed(unit, codes);
    std::string error;
    auto trace = plat::open_wire_trace(dir.file("trace.vcd"), error);
    ASSERT_TRUE(trace) << error;
    h.pc.tap = trace.get();
    makelookup();
    EXPECT_EQ(h.call([&] {
        for (int k = 0; k < 4; ++k) getad0();
        armunit();
        EXPECT_EQ(datain(data, 1, 640, -1, 1), 641);
    }), 0);
    trace->close();
    std::string file = dir.file("trace.vcd");
    if (GetParam().cable) {
        file = dir.file("cable.vcd");
        write_as_cable(dir.file("trace.vcd"), file);
    }

    std::vector<std::string> want, got;
    for (int k = 0; k < 4; ++k) {
        char line[64];
        std::snprintf(line, sizeof line, "single conversion: A/D reading %02x", codes[size_t(k)]);
        want.push_back(line);
    }
    for (int n = 0; n < 641; ++n) {
        int c = codes[size_t(n % 256)];
        char line[64];
        std::snprintf(line, sizeof line, "sample %d: code %d (%02x)", n, c, c);
        want.push_back(line);
    }
    for (const std::string& l : decode(file, std::string("velkor:source=") + GetParam().option))
        if (l.rfind("single conversion", 0) == 0 || l.rfind("sample ", 0) == 0) got.push_back(l);
    if (GetParam().right) {
        EXPECT_EQ(got, want);
    } else {
        EXPECT_EQ(got.size(), want.size());
        EXPECT_NE(got, want);
    }
}

INSTANTIATE_TEST_SUITE_P(Decoder, Source,
                         testing::Values(SourceCase{"TraceAsTrace", false, "trace", true},
                                         SourceCase{"CableAsCable", true, "cable", true},
                                         SourceCase{"CableAsTrace", true, "trace", false}),
                         [](const auto& i) { return std::string(i.param.name); });

// make install-decoder puts it where libsigrokdecode looks for a user's own:
// sigrok-cli then finds it with no SIGROKDECODE_DIR.
TEST(Decoder, InstalledForTheUserSigrokFindsIt) {
    WorkDir home;
    std::string env = "env -u SIGROKDECODE_DIR -u XDG_DATA_HOME HOME=" + home.path() + " ";
    std::string out;
    auto run = [&](const std::string& cmd) {
        ShellRun r = run_shell(env + cmd + " 2>&1");
        out = r.out;
        return r.status;
    };
    ASSERT_EQ(run("make -s -C " VELKOR_SOURCE_DIR " install-decoder"), 0) << out;
    std::ifstream installed(home.file(".local/share/libsigrokdecode/decoders/velkor/pd.py"));
    EXPECT_TRUE(installed.good());
    ASSERT_EQ(run("sigrok-cli -L"), 0) << out;
    EXPECT_NE(out.find("velkor               MORLESK VELKOR acquisition unit"), std::string::npos) << out;
}

}  // namespace
}  // namespace velkor::test
