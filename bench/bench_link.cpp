// The unit link against the simulated unit: how much simulated time one host
// microsecond buys (x_realtime). A capture at period 60 lasts about 38 ms of
// the unit's time; the link has to keep well ahead of that.
#include <benchmark/benchmark.h>

#include <chrono>

#include "headless/headless.h"
#include "link.h"
#include "pc.h"
#include "port/lpt.h"
#include "port/sim/simunit.h"
#include "settings.h"

namespace {

using namespace velkor;

struct Bench {
    plat::Pc pc;
    plat::HeadlessPresenter presenter;
    plat::SimUnit unit;
    plat::Lpt port{unit};

    Bench() {
        pc.presenter = &presenter;
        pc.port = &port;
        plat::install(&pc);
        dataport = 0x278;
        statusport = 0x279;
        makelookup();
        configvelkor(207);  // period 60
    }
    ~Bench() { plat::install(nullptr); }
};

template <typename Op>
void run(benchmark::State& state, Op op) {
    Bench b;
    uint64_t sim0 = b.pc.clock.now();
    auto host0 = std::chrono::steady_clock::now();
    for (auto _ : state) op(b);
    auto host_us = std::chrono::duration<double, std::micro>(std::chrono::steady_clock::now() - host0).count();
    double sim_us = double(b.pc.clock.now() - sim0);
    state.counters["x_realtime"] = sim_us / host_us;
    if (unitfault) state.SkipWithError("the unit stopped answering");
}

void BM_CaptureFreeRunning641(benchmark::State& state) {
    run(state, [&](Bench&) {
        armunit();
        if (datain(data, 1, 640, -1, 1) != 641) state.SkipWithError("capture failed");
    });
}

void BM_CaptureTriggeredPeriod60(benchmark::State& state) {
    run(state, [&](Bench& b) {
        plat::SignalSpec sine;  // 50 Hz, 1 V on the 2.4 V range
        b.unit.set_signal(sine);
        armunit();
        if (datain(data, 321, 320, 127, 1) < 0) state.SkipWithError("capture failed");
    });
}

void BM_Getad0(benchmark::State& state) {
    run(state, [](Bench&) { benchmark::DoNotOptimize(getad0()); });
}

BENCHMARK(BM_CaptureFreeRunning641)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_CaptureTriggeredPeriod60)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Getad0)->Unit(benchmark::kMicrosecond);

}  // namespace
