// The run's snapshot as a server in another thread reads it: whole copies
// only, every change published, a reader that waits for a new pass woken by
// it; and what a whole run of the program publishes on each screen.
#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "formats/frame.h"
#include "keyboard/keywords.h"
#include "platform.h"
#include "port/nounit.h"
#include "port/sim/simunit.h"
#include "port/tap.h"
#include "formats/table.h"
#include "services/outputs/measure.h"
#include "services/outputs/record.h"
#include "services/outputs/saveframe.h"
#include "services/run/publish.h"
#include "services/run/run.h"
#include "services/run/snapshot.h"
#include "support/harness.h"
#include "support/signals.h"
#include "support/workdir.h"

namespace velkor::test {
namespace {

namespace key = plat::key;
using plat::RunSnapshot;
using plat::SnapshotBoard;

TEST(SnapshotBoard, ReadersSeeWholeSnapshotsWhileTheRunPublishes) {
    SnapshotBoard board;
    EXPECT_NE(board.latest(), nullptr) << "something to read before the first publish";
    EXPECT_EQ(board.latest()->generation, 0u);
    constexpr uint64_t n = 20000;
    std::atomic<bool> done{false};
    std::atomic<uint64_t> torn{0}, backwards{0}, reads{0};
    std::vector<std::thread> readers;
    for (int k = 0; k < 4; ++k)
        readers.emplace_back([&] {
            uint64_t last = 0;
            while (!done) {
                auto s = board.latest();
                // Fields the writer changes together must be seen together.
                if (s->dvm.readings != s->counts.passes || s->dvm.code != int(s->dvm.readings % 256) ||
                    (s->trace && s->trace->pass != s->counts.passes))
                    ++torn;
                if (s->generation < last) ++backwards;
                last = s->generation;
                ++reads;
            }
        });
    for (uint64_t i = 1; i <= n; ++i) {
        RunSnapshot& d = board.draft();
        d.dvm.readings = d.counts.passes = i;
        d.dvm.code = int(i % 256);
        auto t = std::make_shared<plat::TraceSeen>();
        t->pass = i;
        d.trace = t;
        board.publish();
    }
    done = true;
    for (auto& t : readers) t.join();
    EXPECT_EQ(torn, 0u);
    EXPECT_EQ(backwards, 0u);
    EXPECT_GT(reads, 0u);
    EXPECT_EQ(board.latest()->generation, n);
    EXPECT_EQ(board.latest()->counts.passes, n);
}

TEST(SnapshotBoard, AWaitingReaderWakesAtTheNextPassOrAtItsTimeout) {
    SnapshotBoard board;
    auto before = board.latest();
    // Nothing published: the wait gives up after its time with what there is.
    auto none = board.wait_pass(0, std::chrono::milliseconds(50));
    EXPECT_EQ(none->trace, nullptr);
    EXPECT_EQ(board.wait_newer(0, std::chrono::milliseconds(50))->generation, 0u);

    std::thread run([&] {
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
        board.draft().screen = SCREEN_SCOPE;  // a change that is no pass
        board.publish();
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
        auto t = std::make_shared<plat::TraceSeen>();
        t->pass = 1;
        board.draft().trace = t;
        board.publish();
    });
    // Generous: a loaded machine may be slow to run the other thread.
    auto s = board.wait_pass(0, std::chrono::minutes(2));
    run.join();
    ASSERT_NE(s->trace, nullptr);
    EXPECT_EQ(s->trace->pass, 1u);
    EXPECT_EQ(s->screen, SCREEN_SCOPE);
    EXPECT_GT(board.wait_newer(0, std::chrono::minutes(2))->generation, 0u);
}

// A presenter that keeps what the board held each time the screen showed.
class Watching : public plat::HeadlessPresenter {
public:
    explicit Watching(const SnapshotBoard& board) : board_(board) {}
    void present(const plat::Pc& pc, const plat::Run& run) override {
        HeadlessPresenter::present(pc, run);
        auto s = board_.latest();
        if (seen.empty() || seen.back()->generation != s->generation) seen.push_back(s);
    }
    std::vector<std::shared_ptr<const RunSnapshot>> seen;

private:
    const SnapshotBoard& board_;
};

struct Rig {
    WorkDir w;
    Harness h;
    SnapshotBoard board;
    Watching screens{board};
    explicit Rig(plat::PortDevice* unit) {
        h.plug(unit);
        h.session.board = &board;
        h.session.presenter = &screens;
    }
};

// The voltmeter's readings while its screen is up, then the same reading
// marked stale once it has closed; the count goes on over a second visit.
TEST(RunSnapshot, VoltmeterReadingsAreFreshWhileItsScreenIsUp) {
    plat::SimUnit unit(dc(1.2));
    Rig r(&unit);
    r.screens.add(key::F1, 0);
    r.screens.add(key::Esc, 3'000'000);
    r.screens.add(key::F1, 5'000'000);
    r.screens.add(key::Esc, 6'000'000);
    r.screens.add(key::F10, 8'000'000);
    EXPECT_EQ(r.h.run(), 0);

    uint64_t readings_open = 0;
    bool saw_dvm_screen = false;
    for (const auto& s : r.screens.seen) {
        if (s->screen == SCREEN_DVM) saw_dvm_screen = true;
        if (!s->dvm.open) continue;
        readings_open = std::max(readings_open, s->dvm.readings);
        EXPECT_EQ(s->dvm.code, 127 + 64);  // 1.2 V of 2.4 V full scale
        EXPECT_NEAR(s->dvm.volts, 1.2, 2.4 / 128);
        EXPECT_DOUBLE_EQ(s->dvm.range_v, 2.4);
        EXPECT_FALSE(s->dvm.over_range);
        EXPECT_TRUE(s->unit_responding);
        EXPECT_EQ(s->settings.port, 0x278) << "the port of the work directory's VELKOR.CFG";
    }
    EXPECT_TRUE(saw_dvm_screen);
    EXPECT_GE(readings_open, 10u);
    auto last = r.board.latest();
    EXPECT_TRUE(last->dvm.any);
    EXPECT_FALSE(last->dvm.open) << "the menu is up: the reading is the last one, not the voltage now";
    EXPECT_EQ(last->dvm.readings, readings_open);
    EXPECT_GT(last->dvm.readings, uint64_t(r.h.session.outputs.dvm.n)) << "the second visit's after the first's";
    EXPECT_EQ(last->dvm.code, 191);
    EXPECT_EQ(last->counts.passes, 0u);
    EXPECT_EQ(last->trace, nullptr);
}

// A 50 Hz sine on the scope: each pass is published with its number, its
// codes and the status line's measurements of them.
TEST(RunSnapshot, EachPassIsPublishedWithItsMeasurements) {
    plat::SignalSpec sine;  // 50 Hz, 1 V peak
    plat::SimUnit unit(sine);
    Rig r(&unit);
    r.screens.add(key::F7, 0);
    r.screens.add(' ', 5'000'000);
    r.screens.add(key::F10, 6'000'000);
    EXPECT_EQ(r.h.run(), 0);

    auto last = r.board.latest();
    ASSERT_NE(last->trace, nullptr);
    const plat::TraceSeen& t = *last->trace;
    EXPECT_GE(t.pass, 5u);
    EXPECT_EQ(t.pass, last->counts.passes);
    EXPECT_EQ(t.period_us, 100);
    EXPECT_DOUBLE_EQ(t.range_v, 2.4);
    // The measurements are those of the codes published beside them.
    plat::Measurements m = plat::measure(plat::FrameColumns{t.codes.data(), t.trigcol, t.period_us, float(t.range_v)});
    EXPECT_DOUBLE_EQ(t.measured.vpp_v, m.vpp_v);
    EXPECT_DOUBLE_EQ(t.measured.rms_v, m.rms_v);
    ASSERT_TRUE(t.measured.freq_hz.has_value());
    EXPECT_NEAR(*t.measured.freq_hz, 50.0, 0.5);
    EXPECT_NEAR(t.measured.vpp_v, 2.0, 0.1);
    EXPECT_GT(t.seen_us, 0u);
    EXPECT_GT(t.seen_unix_s, last->start_unix_s);
    EXPECT_TRUE(last->settings.any);
    EXPECT_EQ(last->settings.mode, 0);
    EXPECT_EQ(last->settings.period_us, 100);
    EXPECT_EQ(last->settings.position, 4);
    EXPECT_TRUE(last->settings.rising);
    EXPECT_TRUE(last->unit_responding);
    // Pass numbers only ever grow, one at a time.
    uint64_t pass = 0;
    bool scope_seen = false;
    for (const auto& s : r.screens.seen) {
        scope_seen |= s->screen == SCREEN_SCOPE;
        if (!s->trace) continue;
        EXPECT_GE(s->trace->pass, pass);
        pass = s->trace->pass;
    }
    EXPECT_TRUE(scope_seen);
}

// No unit on the port: the program says it does not answer, and so does
// the snapshot.
TEST(RunSnapshot, AUnitThatDoesNotAnswerIsNotResponding) {
    plat::SimUnit unit(dc(0.5));
    Rig r(&unit);
    plat::NoUnit none;
    r.screens.add(key::F1, 0);
    r.screens.add(key::Esc, 2'000'000);
    r.screens.add(key::F1, 3'000'000);
    r.screens.add(' ', 5'000'000);  // "press any key"
    r.screens.add(key::F10, 6'000'000);
    // The cable pulled between the two visits.
    bool pulled = false;
    struct Puller : plat::PortTap {
        std::function<void()> at_query;
        void read(uint16_t, uint8_t, uint64_t) override {}
        void write(uint16_t, uint8_t, uint64_t t) override {
            if (t > 2'500'000 && at_query) {
                at_query();
                at_query = nullptr;
            }
        }
    } puller;
    puller.at_query = [&] {
        r.h.pc.port->attach(none);
        pulled = true;
    };
    r.h.pc.tap = &puller;
    EXPECT_EQ(r.h.run(), 0);
    EXPECT_TRUE(pulled);
    bool answered_before = false;
    for (const auto& s : r.screens.seen) answered_before |= s->unit_responding;
    EXPECT_TRUE(answered_before);
    EXPECT_FALSE(r.board.latest()->unit_responding);
}

// Frames saved by --save and kept by --record, and outputs lost, are counted as they happen, a
// loss each time even when its line is the same.
TEST(RunSnapshot, RecordedFramesAndEveryLossAreCounted) {
    plat::SimUnit unit(plat::SignalSpec{});
    Rig r(&unit);
    plat::Recorder rec(r.w.path(), 3, plat::linked_formats());
    r.h.session.outputs.recorder = &rec;
    r.h.session.outputs.save_dir = r.w.file("saved");
    r.h.session.outputs.formats = &plat::linked_formats();
    std::string error;
    ASSERT_TRUE(plat::make_save_dir(r.h.session.outputs.save_dir, error)) << error;
    r.screens.add(key::F7, 0);
    r.screens.add(' ', 5'000'000);
    r.screens.add(key::F10, 6'000'000);
    EXPECT_EQ(r.h.run(), 0);
    EXPECT_EQ(r.board.latest()->counts.frames_recorded, 3u);
    EXPECT_EQ(r.board.latest()->counts.frames_saved, 1u) << "the frame the scope closed on";
    EXPECT_EQ(r.board.latest()->counts.losses, 0u);
    r.h.session.report.lost("dvm log: full");
    r.h.session.report.lost_on_closing("dvm log: full");
    EXPECT_EQ(r.board.latest()->counts.losses, 2u);
    EXPECT_EQ(r.h.session.report.losses().size(), 1u) << "the line is said once";
}

// Without a board the run publishes nothing and pays nothing; the hooks
// are there all the same.
TEST(RunSnapshot, ARunWithoutABoardPublishesNothing) {
    plat::Run run;
    plat::seen_reading(run, 0, 2.4, 200, 1.4);
    plat::seen_screen(run, SCREEN_DVM);
    plat::seen_unit_missing(run);
    EXPECT_EQ(run.board, nullptr);
}

TEST(RunSnapshot, TheProgramsLineThatTheUnitDoesNotAnswer) {
    const std::string said = "Unit not responding - check cable and port - press any key\n";
    EXPECT_TRUE(plat::says_unit_missing(said.data(), int(said.size())));
    const std::string other = "Unit not";
    EXPECT_FALSE(plat::says_unit_missing(other.data(), int(other.size())));
    const std::string menu = "\t\t\tF1  - DVM\n";
    EXPECT_FALSE(plat::says_unit_missing(menu.data(), int(menu.size())));
}

}  // namespace
}  // namespace velkor::test
