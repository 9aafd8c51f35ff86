// The run's report: what it keeps, what it says at the end, how the run ends.
#include <gtest/gtest.h>

#include <csignal>
#include <string>
#include <vector>

#include "clock/clock.h"
#include "keyboard/keywords.h"
#include "services/run/report.h"
#include "platform.h"
#include "services/run/run.h"
#include "support/harness.h"

namespace velkor::test {
namespace {

using Lines = std::vector<std::string>;

// Seven calls carry three different texts, so repeats must go within each list and also across
// them: the loss that comes back through tell_at_end may not appear a second time in the last
// group of end_lines.
TEST(RunReport, SaysEachLineOnceWhateverSaidItAndHowOften) {
    plat::RunReport report;
    report.lost("wire trace: /dev/full: No space left on device");
    report.noted("recording stopped: 3 frames, as --record-max asks");
    report.lost("wire trace: /dev/full: No space left on device");
    report.tell_at_end("waiting for trigger - press any key");
    // A presenter that cut a loss from its line hands it in again.
    report.tell_at_end("wire trace: /dev/full: No space left on device");
    report.noted("recording stopped: 3 frames, as --record-max asks");
    report.tell_at_end("waiting for trigger - press any key");

    EXPECT_EQ(report.losses(), Lines{"wire trace: /dev/full: No space left on device"});
    EXPECT_EQ(report.notices(), Lines{"recording stopped: 3 frames, as --record-max asks"});
    EXPECT_EQ(report.end_lines(), (Lines{"wire trace: /dev/full: No space left on device",
                                         "recording stopped: 3 frames, as --record-max asks",
                                         "waiting for trigger - press any key"}))
        << "losses first, then notices, then the rest";
}

// Alert and note are separate slots. Both lost and noted overwrite the alert, so a later notice
// takes the place of a loss here, although end_lines puts losses first; set_note leaves the alert
// alone.
TEST(RunReport, TheAlertIsTheLastThingSaidAndTheNoteIsTheProgramsOwn) {
    plat::RunReport report;
    EXPECT_EQ(report.alert(), "");
    report.lost("dvm log: x.csv: Input/output error");
    report.noted("wire trace stopped at 4 KiB");
    EXPECT_EQ(report.alert(), "wire trace stopped at 4 KiB");
    report.lost("dvm log: x.csv: Input/output error");  // said again: shown again
    EXPECT_EQ(report.alert(), "dvm log: x.csv: Input/output error");
    report.set_note("waiting for trigger - press any key");
    EXPECT_EQ(report.note(), "waiting for trigger - press any key");
    EXPECT_EQ(report.alert(), "dvm log: x.csv: Input/output error") << "a note is no alert";
}

// The lines in lost and noted go into the report first; asked is the status then handed to
// final_status, and ends is what must come back.
struct StatusCase {
    const char* name;
    Lines lost, noted;
    int asked, ends;
};

// GoogleTest finds this overload by the argument's type and prints the name for a failing case
// instead of the struct's raw bytes.
void PrintTo(const StatusCase& c, std::ostream* os) { *os << c.name; }

class ExitStatus : public testing::TestWithParam<StatusCase> {};

TEST_P(ExitStatus, OneOnAnyLossOtherwiseAsAsked) {
    const StatusCase& c = GetParam();
    plat::RunReport report;
    for (const std::string& l : c.lost) report.lost(l);
    for (const std::string& l : c.noted) report.noted(l);
    // Said in each case, also where 0 is expected, so a line kept just for the end must not count
    // as a loss.
    report.tell_at_end("waiting for trigger - press any key");
    EXPECT_EQ(report.final_status(c.asked), c.ends);
}

// A loss turns an asked 0 into 1, but the signal's status outranks it: 128 + SIGTERM, the shell's
// convention for a process ended by that signal, is 143 and comes back as 143 despite the loss.
// The labels become test names, so they must be unique and hold just letters, digits and
// underscores.
INSTANTIATE_TEST_SUITE_P(
    RunReport, ExitStatus,
    testing::Values(StatusCase{"nothing", {}, {}, 0, 0},
                    StatusCase{"a_notice_is_no_loss", {}, {"wire trace stopped"}, 0, 0},
                    StatusCase{"a_loss", {"dvm log: lost"}, {}, 0, 1},
                    StatusCase{"a_loss_among_notices", {"dvm log: lost"}, {"a", "b"}, 0, 1},
                    StatusCase{"a_signal_stays", {"dvm log: lost"}, {}, 128 + SIGTERM, 128 + SIGTERM},
                    StatusCase{"a_failure_stays", {}, {"a"}, 2, 2}),
    [](const testing::TestParamInfo<StatusCase>& i) { return std::string(i.param.name); });

// The closing losses form a queue that keeps repeats and is emptied by take_closing. The list
// behind losses() merges the same repeats and survives the taking, which is why the status is
// still 1 at the end.
TEST(RunReport, EachLossOfAClosingIsHandedOutOnceForThatClosing) {
    plat::RunReport report;
    report.lost_on_closing("could not save the frame: a");
    report.lost_on_closing("could not save the frame: a");  // the next close failed the same way
    report.lost("wire trace: b");  // not a closing's
    EXPECT_TRUE(report.closing_pending());
    EXPECT_EQ(report.take_closing(), (Lines{"could not save the frame: a", "could not save the frame: a"}));
    EXPECT_FALSE(report.closing_pending());
    EXPECT_EQ(report.take_closing(), Lines{});
    EXPECT_EQ(report.losses(), (Lines{"could not save the frame: a", "wire trace: b"}));
    EXPECT_EQ(report.final_status(0), 1);
}

// Where no status line shows beside the text screen, a closing screen tells
// its losses there and waits for a key; the next closing tells nothing more.
TEST(RunReport, ClosingLossesAreToldOnTheTextScreenOnceEach) {
    for (bool status_line : {false, true}) {
        SCOPED_TRACE(status_line ? "with a status line" : "without");
        Harness h;
        h.keys.set_status_on_text(status_line);
        h.session.report.lost_on_closing("could not save the frame: a");
        // F1 has no character: a DOS getch hands such a key over in two reads, a zero and then the
        // scan code. It therefore exposes a wait that takes half a key and leaves the rest for the
        // next screen.
        h.keys.add(plat::key::F1);
        EXPECT_EQ(h.call([] { plat::tell_closing_losses(); }), 0);
        if (status_line) {
            EXPECT_EQ(h.line(0), "") << "the status line says it";
            EXPECT_EQ(h.keys.pending(), 1u) << "no key wait";
            continue;
        }
        EXPECT_EQ(h.line(0), "could not save the frame: a");
        EXPECT_EQ(h.line(1), "press any key");
        EXPECT_EQ(h.keys.pending(), 0u);
        EXPECT_FALSE(h.pc.keys.has_word()) << "the whole key word was taken";
        // The second call starts from a blank screen and an empty key script, so a line told again
        // would show up below, and a wait for a key would find none to take.
        h.pc.text.clear();
        EXPECT_EQ(h.call([] { plat::tell_closing_losses(); }), 0) << "no key wait for nothing to tell";
        EXPECT_EQ(h.screen(), std::string(plat::TextScreen::rows, '\n'));
        EXPECT_EQ(h.session.report.losses(), Lines{"could not save the frame: a"});
    }
}

// Notes fade on the PC's clock; a loss stays until the operator has had it on
// one screen and gone on to another, and it is said at the end all the same.
TEST(RunReport, NotesFadeAndALossStaysUntilTheNextScreen) {
    plat::Clock clock;
    plat::RunReport report;
    report.set_clock(&clock);
    const uint64_t fade = plat::RunReport::fade_us;
    // The first round uses shown, the second noted: both fade alike, but just the noted line is
    // kept for the end.
    for (bool noted : {false, true}) {
        const std::string line = noted ? "wire trace stopped at 4 KiB" : "saved frames/scope-0001 (.png .csv .sr)";
        // Taken before the line is said, so the fade counts from t0: the line still shows at
        // fade_us - 1 and is gone at exactly fade_us. The clock itself stands still during these
        // checks, as alert_at is given the time to judge by.
        const uint64_t t0 = clock.now();
        if (noted) report.noted(line);
        else report.shown(line);
        EXPECT_EQ(report.alert_at(t0), line);
        EXPECT_EQ(report.alert_at(t0 + fade - 1), line);
        EXPECT_EQ(report.alert_at(t0 + fade), "") << "faded";
        EXPECT_EQ(report.alert(), line) << "still the last said";
        clock.advance_to(t0 + fade);
    }
    EXPECT_EQ(report.end_lines(), Lines{"wire trace stopped at 4 KiB"}) << "a save is not said again";

    // A loss leaves the status line in two steps: looked() records that it was seen on the current
    // screen, and then a different screen must come up. Scope to menu without looked() keeps it,
    // menu to menu after looked() keeps it too, and menu to voltmeter drops it.
    report.screen_up(velkor::SCREEN_SCOPE);
    report.lost("recording stopped: frames: No space left on device");
    const uint64_t t = clock.now();
    EXPECT_EQ(report.alert_at(t + 100 * fade), "recording stopped: frames: No space left on device");
    report.screen_up(velkor::SCREEN_MENU);
    EXPECT_NE(report.alert_at(t), "") << "not yet looked at: the next screen shows it";
    report.looked();
    report.screen_up(velkor::SCREEN_MENU);
    EXPECT_NE(report.alert_at(t), "") << "the same screen redrawn";
    report.screen_up(velkor::SCREEN_DVM);
    EXPECT_EQ(report.alert_at(t), "") << "gone on to another";
    // The notice was said before this loss, yet the loss leads. Leaving the status line changes
    // neither the end lines nor the exit status.
    EXPECT_EQ(report.end_lines().front(), "recording stopped: frames: No space left on device");
    EXPECT_EQ(report.final_status(0), 1);
}

// What an output reports shows on the status line at once, before the program
// next looks at the keyboard.
TEST(RunReport, ALossIsPresentedAtOnce) {
    Harness h;
    // No program code runs between these counts, so each further present comes from the report
    // call just before it.
    const uint64_t before = h.keys.presents();
    h.session.report.lost("wire trace: b");
    EXPECT_EQ(h.keys.presents(), before + 1);
    h.session.report.noted("wire trace stopped at 4 KiB");
    EXPECT_EQ(h.keys.presents(), before + 2);
}

}  // namespace
}  // namespace velkor::test
