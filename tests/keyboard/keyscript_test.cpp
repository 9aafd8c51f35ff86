// Key scripts: what each step of the text becomes, the one line a bad step
// gives, and when the script types, pauses and gives up.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "keyboard/keyscript.h"
#include "keyboard/keywords.h"

namespace velkor::plat {
namespace {

using Kind = ScriptStep::Kind;

// Parses a script that has to be good. A refusal fails the test with the script and its reason but
// does not stop it, so the caller still gets whatever steps there are and goes on comparing.
KeySteps parsed(const std::string& text) {
    KeySteps steps;
    std::string error;
    EXPECT_TRUE(parse_key_script(text, steps, error)) << text << ": " << error;
    return steps;
}

// Joins the keys of all Keys steps into one list, so a comparison does not depend on how the
// parser splits keys among steps. Other kinds are left out, so a stray wait would not show here.
std::vector<uint16_t> words(const KeySteps& steps) {
    std::vector<uint16_t> out;
    for (const ScriptStep& s : steps) {
        if (s.kind == Kind::Keys) out.insert(out.end(), s.keys.begin(), s.keys.end());
    }
    return out;
}

TEST(KeyScript, KeyNamesInAnyCaseAndTextAsTyped) {
    // 0x3920 is the word for a space, whether the script names the key or has the blank inside
    // quotes.
    EXPECT_EQ(words(parsed("F1 f10 Esc ENTER space Backspace Up down Left Right")),
              (std::vector<uint16_t>{key::F1, key::F10, key::Esc, key::Enter, 0x3920, key::Backspace, key::Up,
                                     key::Down, key::Left, key::Right}));
    EXPECT_EQ(words(parsed("F6 60 Enter")),
              (std::vector<uint16_t>{key::F6, *key::ascii('6'), *key::ascii('0'), key::Enter}));
    // Signs and points are typed, not taken for key names: 4 keys for -0.5, 2 for +1 and 2 for .5
    // make 8.
    EXPECT_EQ(words(parsed("-0.5 +1 .5")).size(), 8u);
    EXPECT_EQ(words(parsed("\"a b\"")), (std::vector<uint16_t>{*key::ascii('a'), 0x3920, *key::ascii('b')}));
    EXPECT_TRUE(parsed("  \n\t ").empty());
}

TEST(KeyScript, WaitsAndBounds) {
    KeySteps s = parsed("wait=1.5 wait=0 timeout=30 wait-for=\"MODE norm\" wait-for=\"x y\"");
    // Stops the test on a wrong count, since the indexes below would read past the end. Five steps
    // also means that the blank inside each quoted text did not split it.
    ASSERT_EQ(s.size(), 5u);
    EXPECT_EQ(s[0].kind, Kind::Wait);
    // Scripts give seconds and steps hold microseconds: 1.5 becomes 1500000. A wait of 0 is
    // accepted and still makes a step.
    EXPECT_EQ(s[0].us, 1500000u);
    EXPECT_EQ(s[1].us, 0u);
    EXPECT_EQ(s[2].kind, Kind::Timeout);
    EXPECT_EQ(s[2].us, 30000000u);
    EXPECT_EQ(s[3].kind, Kind::WaitFor);
    EXPECT_EQ(s[3].text, "MODE norm");
    EXPECT_EQ(s[4].text, "x y");
}

// One script that must be refused, with the whole message expected. The name becomes part of the
// test's name, so it may hold only letters, digits and underscores.
struct Bad {
    const char* name;
    const char* script;
    const char* error;
};

class BadScripts : public testing::TestWithParam<Bad> {};

TEST_P(BadScripts, GiveOneLineNamingTheStep) {
    KeySteps steps;
    std::string error;
    EXPECT_FALSE(parse_key_script(GetParam().script, steps, error));
    // Compared whole, so a change of wording in the parser has to be made in the table too. A good
    // step before the bad one, such as the F1 in "F1 F13", is not mentioned.
    EXPECT_EQ(error, GetParam().error);
}

// An unclosed quote takes in the rest of the script, so its message shows the F2 that follows as
// well. 1e9 is a readable number and is refused for its size, and the two bytes \xc3\xa9 are one
// accented letter that no key types.
INSTANTIATE_TEST_SUITE_P(
    KeyScript, BadScripts,
    testing::Values(Bad{"unknown_key", "F1 F13", "unknown key: F13"}, Bad{"a_word", "F1 hello", "unknown key: hello"},
                    Bad{"wait_not_a_number", "wait=soon", "bad wait: wait=soon (wait=SECONDS)"},
                    Bad{"wait_negative", "wait=-1", "bad wait: wait=-1 (wait=SECONDS)"},
                    Bad{"wait_empty", "wait=", "bad wait: wait= (wait=SECONDS)"},
                    Bad{"wait_too_long", "wait=1e9", "bad wait: wait=1e9 (wait=SECONDS)"},
                    Bad{"timeout", "timeout=x", "bad timeout: timeout=x (timeout=SECONDS)"},
                    Bad{"unclosed_wait_for", "F1 wait-for=\"MORLESK F2", "unclosed quote in wait-for=\"MORLESK F2"},
                    Bad{"unclosed_text", "\"abc", "unclosed quote in \"abc"},
                    Bad{"wait_for_empty", "wait-for=\"\"", "bad wait-for: wait-for=\"\" (wait-for=\"TEXT\")"},
                    Bad{"wait_for_unquoted", "wait-for=MENU", "bad wait-for: wait-for=MENU (wait-for=\"TEXT\")"},
                    Bad{"text_after_quote", "\"ab\"c", "no space after the quote in \"ab\"c"},
                    Bad{"untypable", "\"caf\xc3\xa9\"", "cannot type \"caf\xc3\xa9\""}),
    [](const testing::TestParamInfo<Bad>& i) { return std::string(i.param.name); });

// The screen of a test: whatever text it says it shows.
struct Screen {
    std::string shown;
    // Finds the text anywhere on the screen, so a script can wait for a part of a line.
    bool operator()(const std::string& t) const { return shown.find(t) != std::string::npos; }
};

TEST(KeyScript, TypesOneKeyEachAskAndPausesOnTheRunsClock) {
    KeyScript script(parsed("F1 wait=2 Esc"));
    Screen screen;
    auto first = script.ask(0, screen);
    EXPECT_EQ(first.key, key::F1);
    // The wait begins at this ask, at 100, not when F1 was handed out at 0: 100 + 2000000 =
    // 2000100. The two asks below sit on either side of that instant.
    auto paused = script.ask(100, screen);
    EXPECT_FALSE(paused.key);
    EXPECT_EQ(paused.look_again_us, 2000100u);  // the pause runs from the first ask after the key
    EXPECT_FALSE(script.ask(2000099, screen).key);
    EXPECT_EQ(script.ask(2000100, screen).key, key::Esc);
    EXPECT_TRUE(script.done());
    auto after = script.ask(5000000, screen);
    EXPECT_FALSE(after.key);
    // With no steps left there is no time worth asking again, which the largest value stands for.
    EXPECT_EQ(after.look_again_us, UINT64_MAX);
}

TEST(KeyScript, WaitForGoesOnWhenTheTextShowsAndGivesUpAtItsBound) {
    // timeout=1 bounds only the wait-for after it; the first one still has the default bound.
    KeyScript script(parsed("wait-for=\"NORM\" F7 timeout=1 wait-for=\"never\" F10"));
    Screen screen{"MENU"};
    EXPECT_FALSE(script.ask(0, screen).key);
    // The wait began at 0, so the time to look again is the default bound itself.
    EXPECT_EQ(script.ask(0, screen).look_again_us, default_wait_for_us);
    screen.shown = "SCOPE mode : NORM";
    // The ask that finds the text also hands out the next key, with no extra round between them.
    EXPECT_EQ(script.ask(300, screen).key, key::F7);
    // This ask passes the timeout step and begins the second wait at 500, so its bound of 1000000
    // us runs out at 1000500.
    EXPECT_FALSE(script.ask(500, screen).timed_out);
    auto gave_up = script.ask(1000500, screen);
    ASSERT_TRUE(gave_up.timed_out);
    EXPECT_EQ(gave_up.timed_out->text, "never");
    EXPECT_EQ(gave_up.timed_out_after_us, 1000000u);
    EXPECT_TRUE(script.done()) << "what follows was meant for a screen that never came";
    EXPECT_FALSE(script.ask(2000000, screen).key);
}

// An answer types its key only when its message stands where the step is
// reached, and either way lets the script go on at once.
TEST(KeyScript, AnAnswerTypesItsKeyOnlyWhenItsMessageShows) {
    // Asking uses up the steps, so each half of the test gets a fresh script. The Answer step is
    // built by hand, with an F1 behind it to show where the script goes on.
    auto script_of = [] {
        KeySteps steps{{.kind = ScriptStep::Kind::Answer, .word = key::Enter, .text = "PRESS ANY KEY", .note = "n"}};
        add_key(steps, key::F1);
        return KeyScript(steps);
    };
    KeyScript shown = script_of();
    auto answered = shown.ask(0, Screen{"CAN NOT OPEN - PRESS ANY KEY"});
    EXPECT_EQ(answered.key, key::Enter);
    ASSERT_TRUE(answered.answered);
    EXPECT_EQ(answered.answered->note, "n");
    // Asked at the same instant as before: an answer adds no pause, and it is reported only with
    // the ask that typed it.
    auto next = shown.ask(0, Screen{"MENU"});
    EXPECT_EQ(next.key, key::F1);
    EXPECT_FALSE(next.answered);

    KeyScript not_shown = script_of();
    auto first = not_shown.ask(0, Screen{"MENU"});
    EXPECT_EQ(first.key, key::F1) << "no message: the step is passed by";
    EXPECT_FALSE(first.answered);
    EXPECT_TRUE(not_shown.done());
}

}  // namespace
}  // namespace velkor::plat
