// Presenting one frame through the window presenter on SDL's offscreen
// driver: the text screen (80 x 25 cells through the font) and the graphics
// screen, each changed before every present so that nothing is skipped; at
// factor 1 (640 x 400) and factor 2 (1280 x 800).
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <string>

#include "pc.h"
#include "services/run/run.h"
#include "window/sdlwindow.h"

namespace {

using namespace velkor::plat;

struct Bench {
    WindowPresenter win;
    Pc pc;
    Run run;
    bool ok = false;

    explicit Bench(int factor) {
        setenv("SDL_VIDEODRIVER", "offscreen", 1);
        std::string error;
        ok = win.open(error);
        if (!ok) return;
        SDL_SetWindowSize(win.window(), 640 * factor, 400 * factor);
        run.on_exit = [](int) {};
        win.pump(pc, run, false);
    }
};

void BM_PresentText(benchmark::State& state) {
    Bench b(int(state.range(0)));
    if (!b.ok) return state.SkipWithError("no offscreen window");
    for (int i = 0; i < 24; ++i) b.pc.text.write("F6  - ACQUISITION period : 100 uS  Frequency 10.00 KHz\n");
    char c = 'a';
    for (auto _ : state) {
        b.pc.text.put(c = c == 'z' ? 'a' : char(c + 1));  // one cell changes: the whole frame is drawn
        b.win.present(b.pc, b.run);
    }
}
BENCHMARK(BM_PresentText)->Arg(1)->Arg(2)->Unit(benchmark::kMicrosecond);

void BM_PresentGraphics(benchmark::State& state) {
    Bench b(int(state.range(0)));
    if (!b.ok) return state.SkipWithError("no offscreen window");
    Framebuffer& fb = b.pc.fb;
    fb.set_active(true);
    for (int x = 0; x < 640; x += 40)
        for (int y = 195; y > 66; y -= 16) fb.set(x, y, true);
    int pass = 0;
    for (auto _ : state) {
        ++pass;
        for (int x = 0; x < 640; ++x) fb.set(x, 194 - (x + pass) % 128, true);  // a new trace
        b.win.present(b.pc, b.run);
    }
}
BENCHMARK(BM_PresentGraphics)->Arg(1)->Arg(2)->Unit(benchmark::kMicrosecond);

}  // namespace
