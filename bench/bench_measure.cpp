// What measuring one trace costs: every pass of the oscilloscope is measured
// for the status line (the frequency fit the most of it).
#include <benchmark/benchmark.h>

#include <cstdint>

#include "formats/frame.h"
#include "port/sim/waveform.h"
#include "services/outputs/measure.h"

namespace {

using namespace velkor::plat;

void BM_MeasureTrace(benchmark::State& state) {
    SignalSpec spec{Wave(state.range(0)), 50, 1, 0, double(state.range(1)) / 100};
    uint8_t codes[FrameColumns::count];
    for (int i = 0; i < FrameColumns::count; ++i) codes[i] = adcode(volts_at(spec, uint64_t(i) * 100), 2.4);
    const FrameColumns cols{codes, 0, 100, 2.4f};
    for (auto _ : state) benchmark::DoNotOptimize(measure(cols));
}
// A sine clean and with noise 0.25 V rms (the fundamental alone), a square
// (as many harmonics as stand above the noise, up to 32).
BENCHMARK(BM_MeasureTrace)
    ->Args({int(Wave::Sine), 0})
    ->Args({int(Wave::Sine), 25})
    ->Args({int(Wave::Square), 0})
    ->Unit(benchmark::kMicrosecond);

}  // namespace
