// The terminal's picture is rendered on every frame the oscilloscope draws.
#include <benchmark/benchmark.h>

#include <cmath>

#include "graphics/framebuffer.h"
#include "term/picture.h"

namespace {

using velkor::plat::Framebuffer;

// What the oscilloscope screen shows: header texts, graticule, a sine trace.
Framebuffer scope_frame() {
    Framebuffer fb;
    fb.add_text(263, 5, "MORLESK VELKOR");
    fb.add_text(147, 18, "MODE cont  X:  4.000 ms/div  Y:  0.60 V/div");
    for (int x = 0; x < 640; x += 40)
        for (int y = 195; y > 66; y -= 16) fb.set(x, y, true);
    for (int x = 0; x < 640; ++x) fb.set(x, 130 - int(60 * std::sin(x / 40.0)), true);
    return fb;
}

void BM_RenderPicture(benchmark::State& state) {
    Framebuffer fb = scope_frame();
    int cols = int(state.range(0)), rows = int(state.range(1));
    for (auto _ : state) {
        auto pic = velkor::plat::render_picture(fb, cols, rows, state.range(2) != 0);
        benchmark::DoNotOptimize(pic);
    }
}
BENCHMARK(BM_RenderPicture)
    ->Args({80, 24, 1})
    ->Args({80, 24, 0})
    ->Args({160, 48, 1})
    ->Args({320, 50, 1})
    ->Unit(benchmark::kMicrosecond);

}  // namespace
