// --mode, --trigger and --period typed in at the main menu, in process on
// the virtual clock: the menu shows what a person's keys would have set, and
// F6 sent the unit its word.
#include <gtest/gtest.h>

#include <string>

#include "entry/presets.h"
#include "keyboard/keyscript.h"
#include "keyboard/keywords.h"
#include "port/sim/simunit.h"
#include "support/harness.h"
#include "support/workdir.h"

namespace velkor::test {
namespace {

plat::Options presets(plat::Display display) {
    plat::Options o;
    o.display = display;
    o.mode = plat::ScopeMode::Norm;
    o.trigger = plat::TriggerPreset{"-0.5", false, 2};
    o.period_us = 60;
    return o;
}

// A run of o with the script's own keys after what o types; its result.
int run_with_keys(Harness& h, plat::Options o, const char* keys) {
    std::string error;
    if (!plat::parse_key_script(keys, o.keys, error)) {
        ADD_FAILURE() << keys << ": " << error;
        return -2;
    }
    plat::KeyScript script(plat::start_keys(o));
    h.pc.script = &script;
    int result = h.run();
    h.pc.script = nullptr;
    return result;
}

void expect_menu_shows_presets(const Harness& h) {
    std::string screen = h.screen();
    for (const char* line : {"F2  - SCOPE mode : NORM", "F3  - TRIGGER level : -0.50", "F4  - TRIGGER slope : -",
                             "F5  - TRIGGER position : 2/8", "F6  - ACQUISITION period :  60 uS  Frequency 16.67 KHz"})
        EXPECT_NE(screen.find(line), std::string::npos) << line << "\n" << screen;
}

TEST(Presets, GoThroughTheMenusOwnEntryAndF6SendsTheWord) {
    WorkDir dir;
    Harness h;
    plat::SimUnit unit(plat::SignalSpec{});
    h.plug(&unit);
    plat::KeyScript script(plat::start_keys(presets(plat::Display::None)));
    h.pc.script = &script;
    EXPECT_EQ(h.run(), -1);  // typed; the menu waits for the person
    expect_menu_shows_presets(h);
    EXPECT_EQ(unit.config_word(), 207);
    EXPECT_EQ(unit.sample_period_us(), 60u);
}

TEST(Presets, AheadOfTheScriptsOwnKeys) {
    WorkDir dir;
    Harness h;
    EXPECT_EQ(run_with_keys(h, presets(plat::Display::None), "F2"), -1);
    EXPECT_NE(h.screen().find("SCOPE mode : CONTINOUS"), std::string::npos) << "NORM, then one more F2\n" << h.screen();
}

// No configuration file: its message takes a key before the menu shows. With
// someone at the keys the presets wait for them; with no display nobody can
// read it, so the run answers it, notes it, and the presets and the script's
// keys all reach the menu.
TEST(Presets, WaitForTheMenuBehindTheConfigurationMessage) {
    WorkDir dir(nullptr);
    Harness h;
    h.keys.add(plat::key::Enter, 600'000'000);  // ten minutes later
    plat::KeyScript script(plat::start_keys(presets(plat::Display::Terminal)));
    h.pc.script = &script;
    EXPECT_EQ(h.run(), -1);
    expect_menu_shows_presets(h);
    EXPECT_TRUE(h.session.report.notices().empty());
}

TEST(Presets, WithNoDisplayTheConfigurationMessageIsAnsweredAndNoted) {
    WorkDir dir(nullptr);
    Harness h;
    plat::SimUnit unit(plat::SignalSpec{});
    h.plug(&unit);
    EXPECT_EQ(run_with_keys(h, presets(plat::Display::None), "F2"), -1);
    EXPECT_NE(h.screen().find("SCOPE mode : CONTINOUS"), std::string::npos) << "NORM, then the script's F2\n"
                                                                          << h.screen();
    EXPECT_EQ(unit.config_word(), 207);
    EXPECT_TRUE(h.session.report.losses().empty());
    ASSERT_EQ(h.session.report.notices().size(), 1u);
    EXPECT_EQ(h.session.report.notices()[0],
              "no VELKOR.CFG could be read in " + dir.path() +
                  ": the run uses the defaults, the unit's port LPT2 (0x278) (\"CAN NOT OPEN CONFIG FILE - USING "
                  "DEFAULTS - PRESS ANY KEY\" answered with Enter; F8 writes the file)");
}

// A configuration file read: nothing to answer, nothing noted, and the
// script's first key is the script's.
TEST(Presets, WithNoDisplayAndAConfigurationFileNothingIsAnswered) {
    WorkDir dir;
    Harness h;
    plat::Options o;
    o.display = plat::Display::None;
    EXPECT_EQ(run_with_keys(h, o, "F2"), -1);
    EXPECT_NE(h.screen().find("SCOPE mode : SINGLE"), std::string::npos) << h.screen();
    EXPECT_TRUE(h.session.report.notices().empty());
}

// The menu that never shows (a message the run does not know stands before
// it) is named as what the presets waited for, with what showed instead.
TEST(Presets, WithNoDisplayAMenuThatNeverShowsIsNamedWithWhatShowed) {
    WorkDir dir;
    Harness h;
    plat::Options o = presets(plat::Display::None);
    plat::KeySteps steps = plat::start_keys(o);
    // As if the menu's last line had another text.
    for (plat::ScriptStep& step : steps)
        if (step.kind == plat::ScriptStep::Kind::WaitFor) step.text = "F11 - exit";
    plat::KeyScript script(steps);
    h.pc.script = &script;
    EXPECT_EQ(h.run(), 1);
    ASSERT_EQ(h.session.report.losses().size(), 1u);
    const std::string& line = h.session.report.losses()[0];
    EXPECT_EQ(line.substr(0, 127),
              "key script: the main menu (where --mode, --trigger and --period are typed) did not show within 10 s; "
              "the screen showed \"MORLESK");
    EXPECT_NE(line.find("F10 - exit"), std::string::npos) << line;
}

}  // namespace
}  // namespace velkor::test
