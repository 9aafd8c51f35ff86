// What any recording reader must give for any bytes: a recording the unit can
// replay at any time, or nothing and a reason.
#pragma once

#include <cmath>
#include <optional>
#include <span>
#include <string>

#include "fuzz/target.h"
#include "formats/audio.h"
#include "formats/framecsv.h"
#include "formats/srzip.h"
#include "port/sim/recording.h"

namespace velkor::fuzz {

template <typename Reader>
void check_reader(Reader read, const uint8_t* data, size_t size) {
    std::string error;
    std::optional<plat::Recording> rec = read(std::span<const uint8_t>(data, size), error);
    if (!rec) {
        FUZZ_REQUIRE(!error.empty());
        return;
    }
    FUZZ_REQUIRE(!rec->samples.empty());
    FUZZ_REQUIRE(rec->samples.size() <= plat::max_recording_samples);
    FUZZ_REQUIRE(rec->rate_samples > 0 && rec->rate_per_us > 0);
    for (float v : rec->samples) FUZZ_REQUIRE(std::isfinite(v));
    for (bool loop : {true, false}) {
        plat::Replay replay(*rec, loop, 1.0, 0.0);
        for (uint64_t t : {0ull, 1ull, 333ull, 1000000ull, 3600000000ull, ~0ull})
            FUZZ_REQUIRE(std::isfinite(replay.volts(t)));
    }
}

}  // namespace velkor::fuzz
