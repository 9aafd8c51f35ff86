// What the sampling path pays for a recording: one volts() at the unit's
// instants (one every 100 us of the platform clock) from a recording held
// whole, and from one streamed from its bytes by the reader thread through
// its window (a 48 kHz WAV of 2^22 frames, in memory, so the disk is out of
// it; the sampling waits for the reader only when it is behind).
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstring>
#include <memory>
#include <string>

#include "formats/audio.h"
#include "formats/bytesource.h"
#include "port/sim/recording.h"
#include "port/sim/streamreplay.h"

namespace {

using namespace velkor;

constexpr uint32_t frames = 1u << 22;

// A mono 16-bit WAV of a 50 Hz sine.
const std::string& wav() {
    static const std::string bytes = [] {
        std::string b = "RIFF";
        auto u32 = [&b](uint32_t v) { b.append(reinterpret_cast<const char*>(&v), 4); };
        auto u16 = [&b](uint16_t v) { b.append(reinterpret_cast<const char*>(&v), 2); };
        u32(36 + frames * 2);
        b += "WAVEfmt ";
        u32(16);
        u16(1);
        u16(1);
        u32(48000);
        u32(96000);
        u16(2);
        u16(16);
        b += "data";
        u32(frames * 2);
        for (uint32_t k = 0; k < frames; ++k) u16(uint16_t(int16_t(20000 * std::sin(k * 2 * M_PI * 50 / 48000))));
        return b;
    }();
    return bytes;
}

plat::Bytes bytes() { return plat::Bytes(reinterpret_cast<const uint8_t*>(wav().data()), wav().size()); }

void run(benchmark::State& state, const plat::SignalSource& source) {
    uint64_t t = 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(source.volts(t));
        t += 100;
    }
    state.SetItemsProcessed(int64_t(state.iterations()));
}

void BM_ReplayHeld(benchmark::State& state) {
    std::string error;
    auto rec = plat::read_audio(bytes(), error);
    plat::Replay replay(std::move(*rec), true, 1.0, 0.0);
    run(state, replay);
}
BENCHMARK(BM_ReplayHeld);

void BM_ReplayStreamed(benchmark::State& state) {
    std::string error;
    auto stream = plat::open_audio(std::make_unique<plat::MemoryBytes>(bytes()), error);
    plat::StreamedReplay replay(std::move(stream), "bench.wav", true, 1.0, 0.0, {});
    run(state, replay);
}
BENCHMARK(BM_ReplayStreamed);

}  // namespace
