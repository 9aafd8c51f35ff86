// The window's key events reach the program as the PC's key words and getch
// codes; F11 stays the window's; closing the window ends the run as F10 does.
#include <gtest/gtest.h>

#include <csignal>
#include <vector>

#include "offscreen.h"
#include "platform.h"

namespace velkor::test {
namespace {

using Keys = OffscreenWindow;

// Empties the queue, so comparing the result with an exact list also catches surplus words, and a
// later call sees only what arrived since.
std::vector<uint16_t> taken(plat::Pc& pc) {
    std::vector<uint16_t> v;
    while (pc.keys.has_word()) v.push_back(pc.keys.take_word());
    return v;
}

struct PressCase {
    const char* name;
    SDL_Keycode sym;
    uint16_t mod;
    // The scan code is in the high byte and the character in the low byte: Enter is 0x1C0D, scan
    // code 0x1C with character 0x0D. A low byte of 0 marks a key without a character, such as F1
    // at 0x3B00.
    uint16_t word;
};

class KeyPressTest : public Keys, public ::testing::WithParamInterface<PressCase> {};

TEST_P(KeyPressTest, GivesThePcKeyWord) {
    Harness h;
    push_key(GetParam().sym, GetParam().mod);
    win.pump(h.pc, h.session, false);
    EXPECT_EQ(taken(h.pc), std::vector<uint16_t>{GetParam().word});
}

// A modifier can change the whole word, not only its low byte: F1 goes from 0x3B00 to 0x5400 with
// Shift. Left and right modifiers both occur in the table, and the keypad's Enter must give the
// same word as the main one.
INSTANTIATE_TEST_SUITE_P(
    Keys, KeyPressTest,
    ::testing::Values(PressCase{"F1", SDLK_F1, KMOD_NONE, 0x3B00}, PressCase{"F7", SDLK_F7, KMOD_NONE, 0x4100},
                      PressCase{"F10", SDLK_F10, KMOD_NONE, 0x4400}, PressCase{"F12", SDLK_F12, KMOD_NONE, 0x8600},
                      PressCase{"ShiftF1", SDLK_F1, KMOD_LSHIFT, 0x5400},
                      PressCase{"CtrlF2", SDLK_F2, KMOD_RCTRL, 0x5F00},
                      PressCase{"AltF10", SDLK_F10, KMOD_LALT, 0x7100},
                      PressCase{"ShiftF12", SDLK_F12, KMOD_RSHIFT, 0x8800},
                      PressCase{"Esc", SDLK_ESCAPE, KMOD_NONE, 0x011B},
                      PressCase{"Enter", SDLK_RETURN, KMOD_NONE, 0x1C0D},
                      PressCase{"KeypadEnter", SDLK_KP_ENTER, KMOD_NUM, 0x1C0D},
                      PressCase{"Backspace", SDLK_BACKSPACE, KMOD_NONE, 0x0E08},
                      PressCase{"Tab", SDLK_TAB, KMOD_NONE, 0x0F09},
                      PressCase{"ShiftTab", SDLK_TAB, KMOD_LSHIFT, 0x0F00},
                      PressCase{"Up", SDLK_UP, KMOD_NONE, 0x4800}, PressCase{"Down", SDLK_DOWN, KMOD_NONE, 0x5000},
                      PressCase{"Left", SDLK_LEFT, KMOD_NONE, 0x4B00},
                      PressCase{"Right", SDLK_RIGHT, KMOD_NONE, 0x4D00},
                      PressCase{"Home", SDLK_HOME, KMOD_NONE, 0x4700}, PressCase{"End", SDLK_END, KMOD_NONE, 0x4F00},
                      PressCase{"PgUp", SDLK_PAGEUP, KMOD_NONE, 0x4900},
                      PressCase{"PgDn", SDLK_PAGEDOWN, KMOD_NONE, 0x5100},
                      PressCase{"Ins", SDLK_INSERT, KMOD_NONE, 0x5200},
                      PressCase{"Del", SDLK_DELETE, KMOD_NONE, 0x5300},
                      PressCase{"KeypadUpWithoutNumLock", SDLK_KP_8, KMOD_NONE, 0x4800},
                      PressCase{"AltX", SDLK_x, KMOD_LALT, 0x2D00}, PressCase{"Alt1", SDLK_1, KMOD_LALT, 0x7800},
                      PressCase{"CtrlA", SDLK_a, KMOD_LCTRL, 0x1E01}),
    [](const auto& info) { return std::string(info.param.name); });

struct TextCase {
    const char* name;
    const char* text;
    // Empty when the text holds no character that the PC's keyboard can give.
    std::vector<uint16_t> words;
};

class TextInputTest : public Keys, public ::testing::WithParamInterface<TextCase> {};

TEST_P(TextInputTest, GivesOneWordPerCharacter) {
    Harness h;
    push_text(GetParam().text);
    win.pump(h.pc, h.session, false);
    EXPECT_EQ(taken(h.pc), GetParam().words);
}

// Each word pairs the character with the scan code of the key that carries it on a US keyboard, so
// "@" is 0x0340 and shares scan code 0x03 with "2", 0x0332. An accented letter gives no word, yet
// the "b" after it must still arrive. That literal is split in two because the escape \xA9 would
// otherwise take the "b" as another hex digit.
INSTANTIATE_TEST_SUITE_P(
    Text, TextInputTest,
    ::testing::Values(TextCase{"Digits", "12", {0x0231, 0x0332}}, TextCase{"Letter", "a", {0x1E61}},
                      TextCase{"Capital", "A", {0x1E41}}, TextCase{"Number", "-2.5", {0x0C2D, 0x0332, 0x342E, 0x0635}},
                      TextCase{"Space", " ", {0x3920}}, TextCase{"AtSignFromAnyLayout", "@", {0x0340}},
                      TextCase{"NotOnThePcKeyboard", "\xC3\xA9", {}}, TextCase{"MixedWithAccent", "a\xC3\xA9" "b", {0x1E61, 0x3062}}),
    [](const auto& info) { return std::string(info.param.name); });

// One key word is read as two characters here: 0x3B00 gives its low byte 0 first, then its high
// byte 0x3B, which is 59. The queue counts as empty only after the second read.
TEST_F(Keys, ExtendedKeyReadsAsZeroThenScanCodeByGetch) {
    Harness h;
    push_key(SDLK_F1);
    win.pump(h.pc, h.session, false);
    ASSERT_FALSE(h.pc.keys.empty());
    EXPECT_EQ(h.pc.keys.take_char(), 0);
    EXPECT_EQ(h.pc.keys.take_char(), 59);
    EXPECT_TRUE(h.pc.keys.empty());
}

TEST_F(Keys, KeysTypingTextComeOnlyAsText) {
    Harness h;
    // A plain letter, a digit on the keypad with Num Lock, and Alt+x whose
    // text input belongs to the press: each gives exactly one word.
    push_key(SDLK_q);
    // A press is followed by its text event, the pair SDL sends for a key that types, and all
    // three pairs are handled in a single pump.
    push_text("q");
    push_key(SDLK_KP_5, KMOD_NUM);
    push_text("5");
    push_key(SDLK_x, KMOD_LALT);
    push_text("x");
    win.pump(h.pc, h.session, false);
    // The first two words hold their characters, 0x71 and 0x35, in the low byte. The third has a
    // low byte of 0, so it stands for the press with Alt, and the "x" that followed has added
    // nothing.
    EXPECT_EQ(taken(h.pc), (std::vector<uint16_t>{0x1071, 0x0635, 0x2D00}));
}

TEST_F(Keys, F11TogglesFullScreenAndNeverReachesTheProgram) {
    Harness h;
    // Each pass switches full screen on and off again, so the second pass also starts from a plain
    // window.
    for (uint16_t mod : {KMOD_NONE, KMOD_LSHIFT}) {
        push_key(SDLK_F11, mod);
        win.pump(h.pc, h.session, false);
        EXPECT_TRUE(win.fullscreen());
        EXPECT_TRUE(SDL_GetWindowFlags(win.window()) & SDL_WINDOW_FULLSCREEN_DESKTOP);
        push_key(SDLK_F11, mod);
        win.pump(h.pc, h.session, false);
        EXPECT_FALSE(win.fullscreen());
        EXPECT_TRUE(h.pc.keys.empty());
    }
}

TEST_F(Keys, WaitingPumpReturnsWithTheKeyThatArrived) {
    Harness h;
    push_key(SDLK_ESCAPE);
    // The key is queued before the waiting pump because the test has a single thread: nothing
    // could push it once the pump waits.
    win.pump(h.pc, h.session, true);
    EXPECT_EQ(taken(h.pc), std::vector<uint16_t>{0x011B});
}

// Keys pressed while the program busy-waits wait in the window until the
// program looks at the keyboard.
TEST_F(Keys, TickKeepsKeysUntilThePump) {
    Harness h;
    push_key(SDLK_F2);
    win.tick(h.pc);
    EXPECT_TRUE(h.pc.keys.empty());
    // The second half shows that tick left the key in the window's queue and did not drop it.
    win.pump(h.pc, h.session, false);
    EXPECT_EQ(taken(h.pc), std::vector<uint16_t>{0x3C00});
}

struct CloseCase {
    const char* name;
    bool quit_event;  // SDL_QUIT rather than the window's close event
    bool key_wait;    // the program waits for a key rather than busy-waits
};

class CloseTest : public Keys, public ::testing::WithParamInterface<CloseCase> {};

// Closing the window ends the run with status 0 through the orderly exit,
// whether the program waits for a key or busy-waits on the port.
TEST_P(CloseTest, EndsTheRunWithStatusZero) {
    Harness h;
    if (GetParam().quit_event) {
        SDL_Event quit{};
        quit.type = SDL_QUIT;
        // SDL copies the event into its queue, so the local may go out of scope.
        SDL_PushEvent(&quit);
    } else {
        push_window_event(SDL_WINDOWEVENT_CLOSE);
    }
    // The call gives back the status with which the run ended. A close that was ignored would fall
    // through to exit(7), so 7 tells that case apart from the expected 0.
    int status = h.call([&] {
        if (GetParam().key_wait) win.pump(h.pc, h.session, true);
        else win.tick(h.pc);
        velkor::exit(7);  // not reached when the close ended the run
    });
    EXPECT_EQ(status, 0);
}

INSTANTIATE_TEST_SUITE_P(Waits, CloseTest,
                         ::testing::Values(CloseCase{"CloseInKeyWait", false, true},
                                           CloseCase{"CloseInBusyWait", false, false},
                                           CloseCase{"QuitInKeyWait", true, true},
                                           CloseCase{"QuitInBusyWait", true, false}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(Keys, CtrlCEndsTheRunAsInTheTerminal) {
    Harness h;
    push_key(SDLK_c, KMOD_LCTRL);
    // The status follows the shell's rule for death by a signal: 128 plus SIGINT's 2 gives 130.
    EXPECT_EQ(h.call([&] { win.pump(h.pc, h.session, true); }), 128 + SIGINT);
}

}  // namespace
}  // namespace velkor::test
