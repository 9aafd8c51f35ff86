// What the sampling path pays for a recording: one volts() at the unit's
// instants (one every 100 us of the platform clock) from a recording held
// whole, and from one streamed from its bytes by the reader thread through
// its window (a 48 kHz WAV of 2^22 frames, in memory, so the disk is out of
// it; the sampling waits for the reader only when it is behind). And what a
// sigrok session costs the reader: opening one of many chunks (its
// directory walked), and its samples read on, each chunk inflated.
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include <zlib.h>

#include "formats/audio.h"
#include "formats/bytesource.h"
#include "formats/srzip.h"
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

// A session of `chunks` deflated members of 1020 samples (as sigrok-cli
// writes them) of a 1 kHz sine at 1 MS/s, as a zip in memory.
const std::string& session(size_t chunks) {
    static std::vector<std::pair<size_t, std::string>> made;
    for (auto& [n, bytes] : made)
        if (n == chunks) return bytes;
    std::string zip, dir;
    auto u16 = [](std::string& b, uint16_t v) { b.append(reinterpret_cast<const char*>(&v), 2); };
    auto u32 = [](std::string& b, uint32_t v) { b.append(reinterpret_cast<const char*>(&v), 4); };
    auto add = [&](const std::string& name, const std::string& data) {
        std::vector<Bytef> packed(compressBound(uLong(data.size())));
        z_stream z{};
        deflateInit2(&z, 1, Z_DEFLATED, -MAX_WBITS, 8, Z_DEFAULT_STRATEGY);
        z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(data.data()));
        z.avail_in = uInt(data.size());
        z.next_out = packed.data();
        z.avail_out = uInt(packed.size());
        deflate(&z, Z_FINISH);
        packed.resize(z.total_out);
        deflateEnd(&z);
        const uint32_t crc = uint32_t(crc32(0, reinterpret_cast<const Bytef*>(data.data()), uInt(data.size())));
        const uint32_t at = uint32_t(zip.size());
        for (std::string* b : {&zip, &dir}) {
            u32(*b, b == &zip ? 0x04034b50 : 0x02014b50);
            if (b == &dir) u16(*b, 20);
            for (uint16_t v : {20, 0, 8, 0, 0}) u16(*b, v);
            u32(*b, crc);
            u32(*b, uint32_t(packed.size()));
            u32(*b, uint32_t(data.size()));
            u16(*b, uint16_t(name.size()));
            u16(*b, 0);
            if (b == &dir) {
                for (int k = 0; k < 3; ++k) u16(*b, 0);
                u32(*b, 0);
                u32(*b, at);
            }
            *b += name;
            if (b == &zip) b->append(reinterpret_cast<const char*>(packed.data()), packed.size());
        }
    };
    add("version", "2");
    add("metadata", "[device 1]\nsamplerate=1 MHz\ntotal analog=1\nanalog1=A0\n");
    std::string chunk;
    for (size_t m = 1; m <= chunks; ++m) {
        chunk.clear();
        for (size_t k = 0; k < 1020; ++k) {
            float v = float(5 * std::sin(2 * M_PI * double(((m - 1) * 1020 + k) % 1000) / 1000));
            chunk.append(reinterpret_cast<const char*>(&v), 4);
        }
        add("analog-1-1-" + std::to_string(m), chunk);
    }
    const uint32_t dir_at = uint32_t(zip.size());
    zip += dir;
    // zip64 records when the count outgrows the end record's 16 bits.
    const uint64_t members = chunks + 2;
    if (members > 0xFFFF) {
        const uint64_t end64_at = zip.size();
        u32(zip, 0x06064b50);
        for (uint64_t v : {uint64_t(44)}) zip.append(reinterpret_cast<const char*>(&v), 8);
        u16(zip, 45);
        u16(zip, 45);
        u32(zip, 0);
        u32(zip, 0);
        for (uint64_t v : {members, members, uint64_t(dir.size()), uint64_t(dir_at)})
            zip.append(reinterpret_cast<const char*>(&v), 8);
        u32(zip, 0x07064b50);
        u32(zip, 0);
        zip.append(reinterpret_cast<const char*>(&end64_at), 8);
        u32(zip, 1);
    }
    u32(zip, 0x06054b50);
    u32(zip, 0);
    u16(zip, uint16_t(std::min<uint64_t>(members, 0xFFFF)));
    u16(zip, uint16_t(std::min<uint64_t>(members, 0xFFFF)));
    u32(zip, uint32_t(dir.size()));
    u32(zip, dir_at);
    u16(zip, 0);
    made.emplace_back(chunks, std::move(zip));
    return made.back().second;
}

plat::Bytes session_bytes(size_t chunks) {
    const std::string& s = session(chunks);
    return plat::Bytes(reinterpret_cast<const uint8_t*>(s.data()), s.size());
}

// From the bytes to a stream that knows its length: the directory walked.
void BM_SessionOpen(benchmark::State& state) {
    const plat::Bytes bytes = session_bytes(size_t(state.range(0)));
    std::string error;
    for (auto _ : state) {
        auto s = plat::open_srzip(std::make_unique<plat::MemoryBytes>(bytes), error);
        if (!s) state.SkipWithError(error.c_str());
        benchmark::DoNotOptimize(s);
    }
    state.counters["members"] = double(state.range(0));
}
BENCHMARK(BM_SessionOpen)->Arg(1 << 10)->Arg(1 << 14)->Arg(1 << 18)->Unit(benchmark::kMillisecond);

// Samples read on in the replay's blocks, chunk after chunk inflated.
void BM_SessionRead(benchmark::State& state) {
    std::string error;
    auto s = plat::open_srzip(std::make_unique<plat::MemoryBytes>(session_bytes(1 << 10)), error);
    std::vector<float> block(16384);
    uint64_t at = 0;
    for (auto _ : state) {
        if (at + block.size() > s->count()) at = 0;
        if (!s->read(at, block, error)) state.SkipWithError(error.c_str());
        at += block.size();
    }
    state.SetItemsProcessed(int64_t(state.iterations() * block.size()));
}
BENCHMARK(BM_SessionRead);

}  // namespace
