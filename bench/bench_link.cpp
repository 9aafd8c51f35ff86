// The unit link against the simulated unit. The captures report x_realtime:
// the unit's time of the samples over the host time the sample loop took (a
// capture at period 60 lasts about 38 ms of the unit's time; the link has to
// keep well ahead of that). The arm sequence before each capture stays out of
// both: its 100 ms pulse is only a delay, which costs the host nothing.
#include <benchmark/benchmark.h>

#include <chrono>

#include "headless/headless.h"
#include "link.h"
#include "pc.h"
#include "services/run/run.h"
#include "port/lpt.h"
#include "port/sim/simunit.h"
#include "settings.h"

namespace {

using namespace velkor;

struct Bench {
    plat::Pc pc;
    plat::Run run;
    plat::HeadlessPresenter presenter;
    plat::SimUnit unit;
    plat::Lpt port{unit};

    Bench() {
        run.presenter = &presenter;
        pc.port = &port;
        plat::install(&pc);
        plat::install(&run);
        dataport = 0x278;
        statusport = 0x279;
        makelookup();
        configvelkor(207);  // period 60
    }
    ~Bench() {
        plat::install(static_cast<plat::Run*>(nullptr));
        plat::install(static_cast<plat::Pc*>(nullptr));
    }

    // The headless presenter's time limit stops a run that never waits; a
    // benchmark runs as many iterations as its minimum time asks, each one
    // advancing the PC's clock, so the limit bounds one iteration (ten
    // seconds of the PC's time, a hundred conversions' worth) instead.
    void budget() { presenter.set_time_limit(pc.clock.now() + 10'000'000); }
};

// Runs the iterations; an iteration past its budget (a wait on the unit that
// never ends) fails the benchmark instead of ending the process.
template <typename Body>
void bounded(benchmark::State& state, Body body) {
    try {
        body();
    } catch (const plat::TimeLimit&) {
        state.SkipWithError("an iteration ran past ten seconds of the PC's time");
    }
}

// capture(b) runs one capture on an armed unit; false if it failed.
template <typename Capture>
void captures(benchmark::State& state, Bench& b, Capture capture) {
    double unit_us = 0, host_us = 0;
    bool ok = true;
    bounded(state, [&] {
        for (auto _ : state) {
            state.PauseTiming();
            b.budget();
            armunit();
            state.ResumeTiming();
            uint64_t unit0 = b.pc.clock.now();
            auto host0 = std::chrono::steady_clock::now();
            ok = capture();
            host_us += std::chrono::duration<double, std::micro>(std::chrono::steady_clock::now() - host0).count();
            unit_us += double(b.pc.clock.now() - unit0);
            if (!ok) return state.SkipWithError("capture failed");
        }
    });
    if (host_us > 0) state.counters["x_realtime"] = unit_us / host_us;
    if (unitfault) state.SkipWithError("the unit stopped answering");
}

void BM_CaptureFreeRunning641(benchmark::State& state) {
    Bench b;
    captures(state, b, [] { return datain(data, 1, 640, -1, 1) == 641; });
}

void BM_CaptureTriggeredPeriod60(benchmark::State& state) {
    Bench b;
    plat::SignalSpec sine;  // 50 Hz, 1 V on the 2.4 V range
    b.unit.set_signal(sine);
    captures(state, b, [] { return datain(data, 321, 320, 127, 1) >= 0; });
}

// The single conversion: its 100 ms opening pulse costs the host nothing, so
// only the host's time per conversion means anything here.
void BM_Getad0(benchmark::State& state) {
    Bench b;
    bounded(state, [&] {
        for (auto _ : state) {
            b.budget();
            benchmark::DoNotOptimize(getad0());
        }
    });
    if (unitfault) state.SkipWithError("the unit stopped answering");
}

BENCHMARK(BM_CaptureFreeRunning641)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_CaptureTriggeredPeriod60)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Getad0)->Unit(benchmark::kMicrosecond);

}  // namespace
