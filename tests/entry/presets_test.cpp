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
    plat::Options o = presets(plat::Display::None);
    std::string error;
    ASSERT_TRUE(plat::parse_key_script("F2", o.keys, error)) << error;
    plat::KeyScript script(plat::start_keys(o));
    h.pc.script = &script;
    EXPECT_EQ(h.run(), -1);
    EXPECT_NE(h.screen().find("SCOPE mode : CONTINOUS"), std::string::npos) << "NORM, then one more F2\n" << h.screen();
}

// No configuration file: its message takes a key before the menu shows. With
// someone at the keys the presets wait for them; with no display they give
// up at the script's bound, and say what they waited for.
TEST(Presets, WaitForTheMenuBehindTheConfigurationMessage) {
    {
        WorkDir dir(nullptr);
        Harness h;
        h.keys.add(plat::key::Enter, 600'000'000);  // ten minutes later
        plat::KeyScript script(plat::start_keys(presets(plat::Display::Terminal)));
        h.pc.script = &script;
        EXPECT_EQ(h.run(), -1);
        expect_menu_shows_presets(h);
    }
    {
        WorkDir dir(nullptr);
        Harness h;
        plat::KeyScript script(plat::start_keys(presets(plat::Display::None)));
        h.pc.script = &script;
        EXPECT_EQ(h.run(), 1);
        ASSERT_EQ(h.session.report.losses().size(), 1u);
        EXPECT_EQ(h.session.report.losses()[0], "key script: the screen did not show \"F10 - exit\" within 10 s");
        EXPECT_NE(h.screen().find("CAN NOT OPEN CONFIG FILE"), std::string::npos) << h.screen();
    }
}

}  // namespace
}  // namespace velkor::test
