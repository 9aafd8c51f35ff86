// The key script at the points where the program asks for a key, in process
// on the virtual clock: its pauses are time of the run, the person's keys
// come in beside it, and a screen that polls the keyboard takes its key when
// it looks.
#include <gtest/gtest.h>

#include <string>

#include "keyboard/keyscript.h"
#include "keyboard/keywords.h"
#include "settings.h"
#include "support/harness.h"
#include "support/workdir.h"

namespace velkor::test {
namespace {

plat::KeySteps steps(const std::string& text) {
    plat::KeySteps s;
    std::string error;
    EXPECT_TRUE(plat::parse_key_script(text, s, error)) << error;
    return s;
}

TEST(KeyWait, APauseIsTheRunsTimeAndThePersonsKeysComeBeside) {
    WorkDir dir;
    Harness h;
    h.keys.add(plat::key::F2, 1'000'000);  // pressed during the pause
    plat::KeyScript script(steps("wait=2.5 F10"));
    h.pc.script = &script;
    EXPECT_EQ(h.run(), 0);
    EXPECT_EQ(velkor::smode, 1);
    EXPECT_GE(h.pc.clock.now(), 2'500'000u);
    EXPECT_LT(h.pc.clock.now(), 2'600'000u);
}

TEST(KeyWait, TheScopeTakesTheScriptsKeyAtItsLookAtTheKeyboard) {
    WorkDir dir;
    Harness h;
    plat::KeyScript script(steps("F7 wait=1 Space F10"));
    h.pc.script = &script;
    EXPECT_EQ(h.run(), 0);
    // CONTINOUS passes of about 265 ms until the first look after a second.
    EXPECT_GE(h.pc.clock.now(), 1'000'000u);
    EXPECT_LT(h.pc.clock.now(), 1'400'000u);
}

TEST(KeyWait, AWaitForThatNeverComesEndsTheRunWithStatusOne) {
    WorkDir dir;
    Harness h;
    plat::KeyScript script(steps("timeout=2 wait-for=\"MODE norm\" F10"));
    h.pc.script = &script;
    EXPECT_EQ(h.run(), 1);
    ASSERT_EQ(h.session.report.losses().size(), 1u);
    // And what it showed instead: the menu's rows that hold anything.
    const std::string& line = h.session.report.losses()[0];
    EXPECT_EQ(line.substr(0, line.find("; ")), "key script: the screen did not show \"MODE norm\" within 2 s");
    EXPECT_EQ(line.substr(line.find("; ")).substr(0, 31), "; it showed \"MORLESK VELKOR Rev") << line;
    EXPECT_TRUE(line.ends_with(" / F10 - exit\"")) << line;
    EXPECT_NE(line.find(" / F2 - SCOPE mode : CONTINOUS / "), std::string::npos) << line;
    EXPECT_GE(h.pc.clock.now(), 2'000'000u);
}

}  // namespace
}  // namespace velkor::test
