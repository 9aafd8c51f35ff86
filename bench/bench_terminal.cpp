// The terminal presenter's whole present of an oscilloscope frame: the
// picture rendered, drawn through ncurses and written to a pseudo-terminal,
// a new trace each time as each pass draws one. bytes_per_frame is what the
// terminal receives for it. While it runs, the pseudo-terminal stands in for
// standard input and output, as the presenter takes the process's own.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <clocale>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <iostream>
#include <memory>
#include <string>

#include "pc.h"
#include "presenter.h"
#include "services/run/run.h"
#include "term/terminal.h"

namespace {

using namespace velkor::plat;

// A pseudo-terminal of the given size on fds 0 and 1 while it lives.
class OnPty {
public:
    OnPty(int cols, int rows) {
        std::cout.flush();
        std::fflush(stdout);
        master_ = posix_openpt(O_RDWR | O_NOCTTY | O_NONBLOCK);
        if (master_ < 0 || grantpt(master_) != 0 || unlockpt(master_) != 0) return;
        winsize ws{uint16_t(rows), uint16_t(cols), 0, 0};
        ioctl(master_, TIOCSWINSZ, &ws);
        int slave = open(ptsname(master_), O_RDWR | O_NOCTTY);
        if (slave < 0) return;
        saved_in_ = dup(0);
        saved_out_ = dup(1);
        dup2(slave, 0);
        dup2(slave, 1);
        close(slave);
        ok_ = true;
    }
    ~OnPty() {
        std::fflush(stdout);
        if (ok_) {
            dup2(saved_in_, 0);
            dup2(saved_out_, 1);
            close(saved_in_);
            close(saved_out_);
        }
        if (master_ >= 0) close(master_);
    }
    bool ok() const { return ok_; }
    // What the terminal has been sent since the last call.
    size_t drain() {
        size_t total = 0;
        char buf[65536];
        for (ssize_t n; (n = read(master_, buf, sizeof buf)) > 0;) total += size_t(n);
        return total;
    }

private:
    int master_ = -1, saved_in_ = -1, saved_out_ = -1;
    bool ok_ = false;
};

// The plot area blanked, the graticule and a trace drawn, as a pass does.
void draw_pass(Framebuffer& fb, int pass) {
    for (int y = 66; y <= 196; ++y)
        for (int x = 0; x < 640; ++x) fb.set(x, y, false);
    for (int x = 0; x < 640; x += 40)
        for (int y = 195; y > 66; y -= 16) fb.set(x, y, true);
    for (int x = 0; x < 640; ++x) fb.set(x, 130 - int(60 * std::sin((x + pass * 7) / 40.0)), true);
}

void BM_PresentScopeTerminal(benchmark::State& state) {
    const int cols = int(state.range(0)), rows = int(state.range(1));
    const bool utf8 = state.range(2) != 0;
    setenv("TERM", "xterm-256color", 1);
    setenv("LC_ALL", utf8 ? "C.UTF-8" : "C", 1);
    double bytes = 0;
    {
        OnPty pty(cols, rows);
        if (!pty.ok()) return state.SkipWithError("no pseudo-terminal");
        std::string error;
        std::unique_ptr<Presenter> term = make_terminal_presenter(error);
        if (!term) return state.SkipWithError(error.c_str());
        Pc pc;
        Run run;
        pc.fb.set_active(true);
        pc.fb.add_text(263, 5, "MORLESK VELKOR");
        pc.fb.add_text(147, 18, "MODE cont  X:  4.000 ms/div  Y:  0.60 V/div");
        int pass = 0;
        draw_pass(pc.fb, pass);
        term->present(pc, run);  // the first frame clears and draws everything
        pty.drain();
        for (auto _ : state) {
            state.PauseTiming();
            draw_pass(pc.fb, ++pass);
            state.ResumeTiming();
            term->present(pc, run);
            state.PauseTiming();
            bytes += double(pty.drain());
            state.ResumeTiming();
        }
        term->finish();
        pty.drain();
    }
    std::setlocale(LC_ALL, "C");
    state.counters["bytes_per_frame"] = benchmark::Counter(bytes, benchmark::Counter::kAvgIterations);
}
BENCHMARK(BM_PresentScopeTerminal)
    ->Args({80, 25, 1})
    ->Args({80, 25, 0})
    ->Args({160, 50, 1})
    ->Unit(benchmark::kMicrosecond);

}  // namespace
