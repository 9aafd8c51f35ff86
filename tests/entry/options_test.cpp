// The option table: each option lands in its typed field, and the usage, the
// option list and the README all say what the table holds.
#include <gtest/gtest.h>

#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include "entry/options.h"
#include "port/sim/waveform.h"
#include "support/shell.h"
#include "wordlist.h"

namespace velkor::test {
namespace {

using plat::Options;

// Puts a program name in front, since parse_options takes its arguments in the manner of argc and
// argv. The list is taken by value, so the insertion leaves the caller's own untouched. The count
// passed covers the added name, and no null pointer follows the last argument, so the parser has
// to stop by the count.
std::optional<Options> parse(std::vector<const char*> args, std::string& error) {
    args.insert(args.begin(), "velkor");
    return plat::parse_options(int(args.size()), args.data(), error);
}

// One command line and the predicate its parsed options must meet. The name becomes the test's
// suffix, so it has to be unique in the suite and made of letters, digits and underscores.
struct GoodCase {
    const char* name;
    std::vector<const char*> args;
    std::function<bool(const Options&)> holds;
};

class GoodOptions : public testing::TestWithParam<GoodCase> {};

// The ASSERT ends the test when parsing fails, so the empty optional is never dereferenced, and
// the parser's own message is printed.
TEST_P(GoodOptions, FillTheirTypedField) {
    std::string error;
    auto o = parse(GetParam().args, error);
    ASSERT_TRUE(o) << error;
    EXPECT_TRUE(GetParam().holds(*o));
}

INSTANTIATE_TEST_SUITE_P(
    Options, GoodOptions,
    testing::Values(
        GoodCase{"defaults",
                 {},
                 [](const Options& o) {
                     // get_if gives null when the variant holds the other kind of signal, so the
                     // pointer is tested before any field is read.
                     const auto* s = std::get_if<plat::SignalSpec>(&o.signal);
                     return o.unit == plat::UnitKind::Sim && o.display == plat::Display::Terminal && s &&
                            s->kind == plat::Wave::Sine && o.range == plat::RangeSwitch::V2_4 && !o.wire_trace &&
                            !o.save_dir && !o.record_dir && !o.dvm_log && o.record_max == 1000 && !o.help;
                 }},
        GoodCase{
            "unit_with_a_space", {"--unit", "none"}, [](const Options& o) { return o.unit == plat::UnitKind::None; }},
        GoodCase{"unit_with_equals", {"--unit=hw"}, [](const Options& o) { return o.unit == plat::UnitKind::Hw; }},
        GoodCase{
            "display", {"--display", "window"}, [](const Options& o) { return o.display == plat::Display::Window; }},
        GoodCase{"generator",
                 {"--signal", "square,freq=100,amp=1.5"},
                 [](const Options& o) {
                     // Both numbers are exact in binary floating point, so comparing with == is
                     // sound here. A case with a value such as 0.1 would depend on the field's
                     // type and on rounding.
                     const auto* s = std::get_if<plat::SignalSpec>(&o.signal);
                     return s && s->kind == plat::Wave::Square && s->freq_hz == 100 && s->amp_v == 1.5;
                 }},
        GoodCase{"recording",
                 {"--signal=file=a.wav,loop=0,amp=2"},
                 [](const Options& o) {
                     const auto* r = std::get_if<plat::ReplaySpec>(&o.signal);
                     return r && r->path == "a.wav" && !r->loop && r->amp_v == 2;
                 }},
        GoodCase{"the_last_signal_wins",
                 {"--signal", "file=x.wav", "--signal", "dc"},
                 [](const Options& o) { return std::holds_alternative<plat::SignalSpec>(o.signal); }},
        GoodCase{"range", {"--range", "12"}, [](const Options& o) { return o.range == plat::RangeSwitch::V12; }},
        GoodCase{"wire_trace",
                 {"--wire-trace", "t,1.vcd,max=4K"},
                 [](const Options& o) {
                     // The first comma belongs to the path and only the max= part is split off. 4K
                     // counts in units of 1024, hence 4096.
                     return o.wire_trace && o.wire_trace->path == "t,1.vcd" && o.wire_trace->max_bytes == 4096;
                 }},
        GoodCase{"outputs",
                 {"--save", "f", "--record", "r", "--record-max", "7", "--dvm-log", "v.csv"},
                 [](const Options& o) {
                     // An empty optional never equals a string, so each comparison also proves
                     // that the option was set.
                     return o.save_dir == "f" && o.record_dir == "r" && o.record_max == 7 && o.dvm_log == "v.csv";
                 }},
        GoodCase{"flags",
                 {"-h", "--version", "--list-ports", "--raw-io", "--help-options"},
                 [](const Options& o) { return o.help && o.version && o.list_ports && o.raw_io && o.help_options; }},
        // The words of an enumerated value in any case; the mode in both spellings.
        GoodCase{"mode_as_the_menu_writes_it", {"--mode", "NORM"},
                 [](const Options& o) { return o.mode == plat::ScopeMode::Norm; }},
        GoodCase{"mode_in_english", {"--mode", "Continuous"},
                 [](const Options& o) { return o.mode == plat::ScopeMode::Continous; }},
        GoodCase{"mode_as_the_program_spells_it", {"--mode=continous"},
                 [](const Options& o) { return o.mode == plat::ScopeMode::Continous; }},
        GoodCase{"display_in_capitals", {"--display", "NONE"},
                 [](const Options& o) { return o.display == plat::Display::None; }},
        // A negative number is a value, not an option; an = takes anything.
        GoodCase{"trigger_negative", {"--trigger", "-0.5"},
                 [](const Options& o) { return o.trigger && o.trigger->level == "-0.5" && o.trigger->position == 4; }},
        GoodCase{"trigger_slope_and_position", {"--trigger", "1,-,5"},
                 [](const Options& o) {
                     // The level is kept as the text typed, so it is compared with a string. The
                     // lone minus sign makes rising false, and 5 replaces the position of 4 that
                     // the case above gets by leaving it out.
                     return o.trigger && o.trigger->level == "1" && !o.trigger->rising && o.trigger->position == 5;
                 }},
        GoodCase{"trigger_the_largest_float", {"--trigger", "340000000000000000000000000000000000000"},
                 [](const Options& o) { return o.trigger.has_value(); }},
        GoodCase{"a_file_named_like_an_option", {"--dvm-log=--display"},
                 [](const Options& o) { return o.dvm_log == "--display"; }},
        GoodCase{"a_folder_with_its_slash", {"--save", "frames/", "--record", "rec/"},
                 [](const Options& o) { return o.save_dir == "frames/" && o.record_dir == "rec/"; }}),
    [](const testing::TestParamInfo<GoodCase>& i) { return std::string(i.param.name); });

// Each option is checked where it stands, so a bad value given before a good
// one of the same option is still refused.
TEST(Options, EveryValueGivenIsChecked) {
    std::string error;
    EXPECT_FALSE(parse({"--signal", "wobble", "--signal", "sine"}, error));
    // The 25 characters end inside the quoted word, which ties the message to the first, bad value
    // and leaves the rest of its wording free.
    EXPECT_EQ(error.substr(0, 25), "bad --signal kind: 'wobbl");
}

// The text with every run of white space made one space.
std::string flat(const std::string& text) {
    std::string out;
    for (char c : text) {
        bool space = c == ' ' || c == '\n' || c == '\t';
        // The test for empty comes first, so back() is not called on an empty string. Leading
        // white space vanishes, but a trailing run leaves one space: " a\n  b\n" becomes "a b ".
        if (space && (out.empty() || out.back() == ' ')) continue;
        out += space ? ' ' : c;
    }
    return out;
}

// "--save DIR", "--help".
std::string with_value(std::string_view name, std::string_view value) {
    std::string out(name);
    // A flag has no value and gets no trailing space, which would spoil the match against a whole
    // line.
    if (!value.empty()) out.append(" ").append(value);
    return out;
}

// A line of the usage that starts an option's help.
std::string head_line(const std::string& head) {
    std::string out(2, ' ');
    return out.append(head);
}

TEST(OptionTable, UsageShowsEveryFormOnceWithinSeventyNineColumns) {
    std::string usage = plat::usage_text();
    for (const std::string& line : lines(usage)) EXPECT_LE(line.size(), 79u) << line;
    for (const plat::OptionRow& row : plat::option_table()) {
        // The row's name and placeholder make the first form; each further form repeats the same
        // name with its own value.
        std::vector<std::string> heads{with_value(row.name, row.placeholder())};
        for (const auto& form : row.more) heads.push_back(with_value(row.name, form.value));
        for (const std::string& head : heads) {
            // Counts the lines that open with this head. The space required after it keeps
            // "--help" from also counting the line of "--help-options"; a head alone on its line
            // has no such space and is matched whole.
            int found = 0;
            for (const std::string& line : lines(usage))
                found += line.starts_with(head_line(head) + " ") || line == head_line(head);
            EXPECT_EQ(found, row.hidden ? 0 : 1) << head;
        }
        // Its help, whole, where its head stands.
        if (!row.hidden) {
            // Both sides are flattened because the usage may break the help over several indented
            // lines.
            EXPECT_NE(flat(usage).find(flat(row.help)), std::string::npos) << row.name;
        }
    }
}

// The list a manual page and the shell's completion are made from: one line
// per form, five fields, in the usage's order.
TEST(OptionTable, OptionListHoldsWhatTheUsageShows) {
    std::string usage;
    for (const std::string& line : lines(plat::option_list())) {
        std::vector<std::string> fields;
        std::istringstream in(line);
        // Empty fields between tabs are kept, but getline yields nothing after a final tab, so a
        // line with an empty fifth field gives four and fails the count below.
        for (std::string f; std::getline(in, f, '\t');) fields.push_back(f);
        ASSERT_EQ(fields.size(), 5u) << line;
        EXPECT_TRUE(fields[0].starts_with("--")) << line;
        // Rebuilds the usage entry from the name, the value and the help; the second and fourth
        // fields are not compared. The closing space stands in for the line break after each
        // entry.
        usage += head_line(fields[0]);
        if (!fields[2].empty()) usage.append(" ").append(fields[2]);
        usage.append(" ").append(fields[4]).append(" ");
    }
    // Drops what precedes the first blank line of the usage. Comparing the rest as one string
    // checks order and completeness together.
    EXPECT_EQ(flat(usage), flat(plat::usage_text().substr(plat::usage_text().find("\n\n") + 2)));
}

TEST(OptionTable, ReadmeShowsTheSynopsisAndTheGeneratorsKinds) {
    std::string readme = slurp(VELKOR_SOURCE_DIR "/README.md");
    ASSERT_FALSE(readme.empty());
    std::string synopsis = plat::synopsis(104);
    // Searched without flattening, so the README must match the synopsis to the line break,
    // directly under its heading.
    EXPECT_NE(readme.find("## Options\n\n```\n" + synopsis + "```\n"), std::string::npos)
        << "the README's synopsis should read:\n"
        << synopsis;
    // Built from the wave_names table itself, so a kind added there fails this test until the
    // README lists it.
    std::string kinds = plat::or_list(plat::wave_names, [](const plat::WaveName& k) { return k.name; });
    EXPECT_NE(flat(readme).find("KIND is " + kinds), std::string::npos) << kinds;
    EXPECT_NE(plat::usage_text().find("KIND is"), std::string::npos);
}

}  // namespace
}  // namespace velkor::test
