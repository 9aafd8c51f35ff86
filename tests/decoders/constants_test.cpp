// The protocol decoder is Python and keeps its own copy of the wire's
// constants: each one, as the decoder's module holds it, against the C++ wire
// (port/protocol.h) and the port model that reads it (port/lpt.h).
#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "port/lpt.h"
#include "port/protocol.h"
#include "port/sim/simunit.h"
#include "support/shell.h"

namespace velkor::test {
namespace {

namespace wire = plat::wire;

// The decoder's module imported by Python, with a stand-in for the one module
// only sigrok provides: each constant as "NAME value value ...".
std::map<std::string, std::vector<std::string>> decoder_constants() {
    const char* script =
        "import sys, types\n"
        "srd = types.ModuleType('sigrokdecode')\n"
        "srd.Decoder = object\n"
        "sys.modules['sigrokdecode'] = srd\n"
        "sys.path.insert(0, sys.argv[1])\n"
        "import pd\n"
        "for name in ('D3', 'D4', 'D5', 'D7', 'HS', 'READY', 'BUSY', 'RANGE', 'PERIOD_BASE',\n"
        "             'ATTENTION', 'CONVERSION', 'ARM'):\n"
        "    print(name, getattr(pd, name))\n"
        "print('PULSE_US', round(pd.PULSE_S * 1e6))\n"
        "print('SETTLE_US', round(pd.SETTLE_S * 1e6))\n"
        "print('NIBBLE', *pd.NIBBLE)\n"
        "print('PULSES', *sorted(pd.PULSES))\n"
        "print('RANGES', *('%d=%s' % kv for kv in sorted(pd.RANGES.items())))\n"
        "print('OTHER_RANGE', pd.OTHER_RANGE)\n";
    ShellRun r = run_shell("python3 -c " + shell_quote(script) + " " VELKOR_SOURCE_DIR "/decoders/velkor 2>&1");
    EXPECT_EQ(r.status, 0) << r.out;
    std::map<std::string, std::vector<std::string>> c;
    std::istringstream in(r.out);
    for (std::string line; std::getline(in, line);) {
        std::istringstream words(line);
        std::string name;
        words >> name;
        for (std::string w; words >> w;) c[name].push_back(w);
    }
    return c;
}

class DecoderConstants : public testing::Test {
protected:
    static void SetUpTestSuite() { c_ = new auto(decoder_constants()); }
    static void TearDownTestSuite() { delete c_; }
    // The one value of a constant; -1 when the decoder has none.
    static long value(const std::string& name) {
        auto it = c_->find(name);
        if (it == c_->end() || it->second.size() != 1) return -1;
        return std::stol(it->second[0]);
    }
    static std::vector<std::string> values(const std::string& name) {
        auto it = c_->find(name);
        return it == c_->end() ? std::vector<std::string>{} : it->second;
    }
    static std::map<std::string, std::vector<std::string>>* c_;
};
std::map<std::string, std::vector<std::string>>* DecoderConstants::c_ = nullptr;

TEST_F(DecoderConstants, LinesPatternsAndTimesAreTheWires) {
    const struct {
        const char* name;
        long cxx;
    } table[] = {
        {"D3", wire::lownib},
        {"D4", wire::cfgbit},
        {"D5", wire::atn_n},
        {"D7", wire::req_n},
        {"HS", wire::hs_n},  // a status pin's bit is its register bit
        {"READY", wire::ready},
        {"BUSY", plat::pin::busy},
        {"RANGE", wire::range_mask},
        {"PERIOD_BASE", wire::period_base_us},
        {"ATTENTION", wire::pattern::attention},
        {"CONVERSION", wire::pattern::conversion},
        {"ARM", wire::pattern::arm},
        {"PULSE_US", long(wire::pulse_us)},
        {"SETTLE_US", long(wire::settle_us)},
    };
    for (const auto& row : table) EXPECT_EQ(value(row.name), row.cxx) << row.name;
}

TEST_F(DecoderConstants, ThePulsesAreTheWiresOpeningPatterns) {
    std::set<long> pulses;
    for (const std::string& p : values("PULSES")) pulses.insert(std::stol(p));
    std::set<long> opening;
    for (uint8_t p : wire::patterns)
        if (!(p & wire::atn_n)) opening.insert(p);  // D5 low
    EXPECT_EQ(pulses, opening);
}

// The port reads BUSY inverted; the decoder of a trace undoes it, as the
// PC's translation does.
TEST_F(DecoderConstants, BusyIsTheOnePinThePortInverts) {
    EXPECT_EQ(plat::Lpt::status_register(0) & plat::pin::status, value("BUSY"));
}

// Every nibble the unit drives, as the trace's status register shows it,
// decodes to itself.
TEST_F(DecoderConstants, EveryNibbleOfTheRegisterDecodesToTheUnitsBits) {
    std::vector<std::string> table = values("NIBBLE");
    ASSERT_EQ(table.size(), 16u);
    for (uint8_t n = 0; n < 16; ++n) {
        uint8_t reg = plat::Lpt::status_register(wire::nibble_pins(n));
        EXPECT_EQ(std::stol(table[reg >> 4]), n) << "nibble " << int(n) << ", register 0x" << std::hex << int(reg);
    }
}

TEST_F(DecoderConstants, RangesAreTheUnitsFullScales) {
    std::vector<std::string> ranges = values("RANGES");
    ASSERT_EQ(ranges.size(), 2u);
    const struct {
        uint8_t code;
        plat::RangeSwitch r;
        std::string text;
    } table[] = {
        {wire::range_6v, plat::RangeSwitch::V6, ranges[0]},
        {wire::range_12v, plat::RangeSwitch::V12, ranges[1]},
    };
    for (const auto& row : table) {
        std::string code = row.text.substr(0, row.text.find('='));
        std::string volts = row.text.substr(row.text.find('=') + 1);
        EXPECT_EQ(std::stol(code), row.code) << row.text;
        EXPECT_DOUBLE_EQ(std::stod(volts), plat::full_scale(row.r)) << row.text;
    }
    ASSERT_EQ(values("OTHER_RANGE").size(), 1u);
    EXPECT_DOUBLE_EQ(std::stod(values("OTHER_RANGE")[0]), plat::full_scale(plat::RangeSwitch::V2_4));
}

}  // namespace
}  // namespace velkor::test
