// What a scrape says of a snapshot: the format the Accept header asks for,
// every metric with its HELP and TYPE, what each screen leaves out, and
// numbers and labels written the same in any locale.
#include <gtest/gtest.h>

#include <clocale>
#include <memory>
#include <set>
#include <sstream>
#include <string>

#include "platform.h"
#include "remote/exposition.h"
#include "services/run/snapshot.h"

namespace velkor::test {
namespace {

using plat::Exposition;

// One Accept header and the format it must lead to. There is no PrintTo for it, so the test
// streams the header into its failure message instead.
struct AcceptCase {
    const char* accept;
    Exposition want;
};

class AcceptHeader : public testing::TestWithParam<AcceptCase> {};

TEST_P(AcceptHeader, PicksTheFormatTheScraperPrefers) {
    EXPECT_EQ(plat::exposition_for(GetParam().accept), GetParam().want) << GetParam().accept;
}

// A range without q weighs 1, so OpenMetrics 1.0.0 beats the 0.5 of text in the Prometheus row,
// and text beats the 0.5 of OpenMetrics in the row after it. q=0 means "not acceptable". A header
// that names neither format still gets text, not a refusal.
INSTANTIATE_TEST_SUITE_P(
    Remote, AcceptHeader,
    testing::Values(
        AcceptCase{"", Exposition::Text004}, AcceptCase{"*/*", Exposition::Text004},
        AcceptCase{"text/plain;version=0.0.4", Exposition::Text004},
        AcceptCase{"application/openmetrics-text", Exposition::OpenMetrics},
        // What Prometheus 2 sends.
        AcceptCase{"application/openmetrics-text;version=1.0.0,application/openmetrics-text;version=0.0.1;q=0.75,"
                   "text/plain;version=0.0.4;q=0.5,*/*;q=0.1",
                   Exposition::OpenMetrics},
        AcceptCase{"text/plain;version=0.0.4, application/openmetrics-text;q=0.5", Exposition::Text004},
        AcceptCase{"application/openmetrics-text; q=0", Exposition::Text004},
        AcceptCase{"application/json", Exposition::Text004}));

// The names of the samples a scrape gives (without labels).
std::set<std::string> sample_names(const std::string& text) {
    // A set, so a name with several label sets counts once and count() is 0 or 1.
    std::set<std::string> names;
    std::istringstream in(text);
    // A name ends at its labels or at the space before its value, whichever comes first:
    // "velkor_info{version=..." gives velkor_info. Comment lines are skipped, so a HELP or TYPE
    // without a sample does not make a metric present.
    for (std::string line; std::getline(in, line);)
        if (!line.empty() && line[0] != '#') names.insert(line.substr(0, line.find_first_of("{ ")));
    return names;
}

// Voltmeter reading and trace are both filled in whatever the screen, so a metric missing from the
// scrape is missing because of screen and dvm_open, not for want of data. Later tests look for
// these numbers as text, so a change here must be made there too.
plat::RunSnapshot seen(int screen, bool dvm_open) {
    plat::RunSnapshot s;
    s.version = "1.0.0";
    s.unit = "sim";
    s.screen = screen;
    s.dvm.any = true;
    s.dvm.open = dvm_open;
    s.dvm.volts = 0.50625;
    s.dvm.code = 154;
    s.dvm.readings = 12;
    auto t = std::make_shared<plat::TraceSeen>();
    t->pass = 7;
    t->measured.vpp_v = 2;
    t->measured.freq_hz = 50.01;
    s.trace = t;
    s.counts.passes = 7;
    s.settings.any = true;
    s.settings.period_us = 100;
    s.settings.range_v = 2.4;
    return s;
}

// screen and dvm_open go into the snapshot; dvm_fresh and scope_fresh say whether that
// instrument's live values must appear in the scrape.
struct ScreenCase {
    const char* name;
    int screen;
    bool dvm_open;
    bool dvm_fresh, scope_fresh;
};

// GoogleTest finds this by argument lookup and prints the name in place of the struct's raw bytes.
void PrintTo(const ScreenCase& c, std::ostream* os) { *os << c.name; }

class OnEachScreen : public testing::TestWithParam<ScreenCase> {};

TEST_P(OnEachScreen, OnlyTheScreenUpIsServedAsFresh) {
    const ScreenCase& c = GetParam();
    // One list of names serves both formats because OpenMetrics changes the family name on the
    // TYPE line, not the sample's: velkor_dvm_readings_total keeps its suffix in either.
    for (Exposition f : {Exposition::Text004, Exposition::OpenMetrics}) {
        std::set<std::string> names = sample_names(plat::exposition(seen(c.screen, c.dvm_open), f));
        for (const char* n : {"velkor_dvm_volts", "velkor_dvm_code", "velkor_dvm_over_range"})
            EXPECT_EQ(names.count(n), c.dvm_fresh ? 1u : 0u) << n;
        // seen() sets only vpp_v and freq_hz of the measurements; the other four must be served as
        // well, with whatever a new TraceSeen holds.
        for (const char* n : {"velkor_scope_frequency_hertz", "velkor_scope_vpp_volts", "velkor_scope_rms_volts",
                              "velkor_scope_mean_volts", "velkor_scope_min_volts", "velkor_scope_max_volts"})
            EXPECT_EQ(names.count(n), c.scope_fresh ? 1u : 0u) << n;
        // What stays on every screen.
        for (const char* n : {"velkor_info", "velkor_dvm_readings_total", "velkor_scope_passes_total",
                              "velkor_dvm_last_reading_timestamp_seconds",
                              "velkor_scope_last_pass_timestamp_seconds", "velkor_losses_total",
                              "velkor_unit_responding", "velkor_period_seconds", "velkor_range_volts", "velkor_mode"})
            EXPECT_EQ(names.count(n), 1u) << n;
    }
}

// Screen 0 matches no instrument, so neither group is served. The last argument makes the test
// names, which may hold only letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(Remote, OnEachScreen,
                         testing::Values(ScreenCase{"voltmeter", SCREEN_DVM, true, true, false},
                                         ScreenCase{"scope", SCREEN_SCOPE, false, false, true},
                                         ScreenCase{"menu", SCREEN_MENU, false, false, false},
                                         ScreenCase{"info", SCREEN_INFO, false, false, false},
                                         ScreenCase{"between_screens", 0, false, false, false}),
                         [](const auto& i) { return std::string(i.param.name); });

TEST(Exposition, AFrequencyTheStatusLineDoesNotGiveIsLeftOut) {
    plat::RunSnapshot s = seen(SCREEN_SCOPE, false);
    // A copy is changed and put in the snapshot, leaving the trace that seen() built as it was.
    auto t = std::make_shared<plat::TraceSeen>(*s.trace);
    t->measured.freq_hz.reset();
    s.trace = t;
    std::set<std::string> names = sample_names(plat::exposition(s, Exposition::Text004));
    EXPECT_EQ(names.count("velkor_scope_frequency_hertz"), 0u);
    // Only the frequency goes; the rest of the trace is still served.
    EXPECT_EQ(names.count("velkor_scope_vpp_volts"), 1u);
}

TEST(Exposition, NothingSeenYetLeavesOutWhatIsNotKnown) {
    plat::RunSnapshot s;
    std::set<std::string> names = sample_names(plat::exposition(s, Exposition::Text004));
    for (const char* n : {"velkor_dvm_last_reading_timestamp_seconds", "velkor_scope_last_pass_timestamp_seconds",
                          "velkor_range_volts", "velkor_period_seconds", "velkor_trigger_level_volts", "velkor_mode"})
        EXPECT_EQ(names.count(n), 0u) << n;
    // A counter has a value before anything is counted, unlike the time of a last reading.
    EXPECT_EQ(names.count("velkor_dvm_readings_total"), 1u);
}

// Each family once, with its HELP and TYPE before its samples; counters
// named without _total and units given in OpenMetrics, which ends in # EOF.
TEST(Exposition, EachFamilyHasItsHelpTypeAndUnitInEitherFormat) {
    const plat::RunSnapshot s = seen(SCREEN_DVM, true);
    const std::string text = plat::exposition(s, Exposition::Text004);
    const std::string om = plat::exposition(s, Exposition::OpenMetrics);
    EXPECT_NE(text.find("# HELP velkor_dvm_readings_total "), std::string::npos);
    // Matching both lines as one string also proves that the sample follows its TYPE directly.
    EXPECT_NE(text.find("# TYPE velkor_dvm_readings_total counter\nvelkor_dvm_readings_total 12\n"), std::string::npos);
    // seen() sets no port, so the label is there but empty.
    EXPECT_NE(text.find("# TYPE velkor_info gauge\nvelkor_info{version=\"1.0.0\",unit=\"sim\",port=\"\"} 1\n"),
              std::string::npos);
    EXPECT_EQ(text.find("# UNIT"), std::string::npos);
    EXPECT_EQ(text.find("# EOF"), std::string::npos);
    EXPECT_NE(om.find("# TYPE velkor_dvm_readings counter\nvelkor_dvm_readings_total 12\n"), std::string::npos);
    // An info family drops the suffix on its TYPE line: the family is velkor, its sample
    // velkor_info.
    EXPECT_NE(om.find("# TYPE velkor info\nvelkor_info{"), std::string::npos);
    EXPECT_NE(om.find("# TYPE velkor_dvm_volts gauge\n# UNIT velkor_dvm_volts volts\nvelkor_dvm_volts 0.50625\n"),
              std::string::npos);
    EXPECT_TRUE(om.ends_with("\n# EOF\n"));
    for (const std::string* body : {&text, &om}) {
        std::istringstream in(*body);
        std::set<std::string> typed;
        std::string family;
        for (std::string line; std::getline(in, line);) {
            if (line.starts_with("# TYPE ")) {
                // The name starts after the 7 characters of "# TYPE " and runs to the next space:
                // in "# TYPE velkor_dvm_volts gauge" that is 16 characters from position 7.
                family = line.substr(7, line.find(' ', 7) - 7);
                EXPECT_TRUE(typed.insert(family).second) << "one TYPE for " << family;
            } else if (!line.starts_with("#")) {
                // A prefix, not equality, since an OpenMetrics counter's sample adds _total to its
                // family's name.
                EXPECT_TRUE(line.starts_with(family)) << line << " after the TYPE of " << family;
            }
        }
    }
}

TEST(Exposition, LabelValuesAreEscapedAndNumbersAreTheSameInAnyLocale) {
    plat::RunSnapshot s = seen(SCREEN_DVM, true);
    // A quote, a backslash and a newline: the three characters a label value must escape. A raw
    // newline would break the sample in two.
    s.version = "1.0\"x\\y\nz";
    s.settings.port = 0x378;
    const char* was = std::setlocale(LC_ALL, nullptr);
    // Copied at once, because the next setlocale may overwrite the string that was returned.
    std::string before = was ? was : "C";
    // German writes a decimal comma, so formatting that followed the locale would give 0,50625.
    // Where the locale is not installed the call returns null and changes nothing.
    bool comma = std::setlocale(LC_ALL, "de_DE.UTF-8") != nullptr;
    const std::string text = plat::exposition(s, Exposition::Text004);
    // Put back before the checks: an ASSERT that returns early must not leave the locale to later
    // tests, and std::stod below follows it too.
    std::setlocale(LC_ALL, before.c_str());
    EXPECT_NE(text.find("velkor_info{version=\"1.0\\\"x\\\\y\\nz\",unit=\"sim\",port=\"0x378\"} 1\n"),
              std::string::npos)
        << text;
    EXPECT_NE(text.find("velkor_dvm_volts 0.50625\n"), std::string::npos);
    // The leading newline ties the match to the sample's own line, not to the name within a HELP
    // or TYPE line.
    const size_t at = text.find("\nvelkor_period_seconds ");
    ASSERT_NE(at, std::string::npos);
    // 23 is the length of the text searched for, newline and trailing space included, so this is
    // the value up to the end of its line.
    const std::string period = text.substr(at + 23, text.find('\n', at + 1) - at - 23);
    EXPECT_EQ(period.find(','), std::string::npos) << period;
    // Exact equality: the 100 µs must read back as the very same double, whether written 0.0001 or
    // 1e-04.
    EXPECT_EQ(std::stod(period), 100e-6) << period;
    EXPECT_NE(text.find("velkor_scope_passes_total 7\n"), std::string::npos);
    // Skipped only at the end, so the escaping and the numbers are checked even without the
    // locale.
    if (!comma) GTEST_SKIP() << "no de_DE.UTF-8 locale here (scripts/deps.sh test makes it)";
}

}  // namespace
}  // namespace velkor::test
