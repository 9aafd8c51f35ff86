// --signal (a generator or a recording) and --range on any text: a spec that
// parses has the fields the option promises and the unit can sample it at
// any time; a text that does not parse says why.
#include <cmath>
#include <string>

#include "fuzz/target.h"
#include "port/sim/signalparse.h"
#include "port/sim/waveform.h"

using namespace velkor::plat;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string text(reinterpret_cast<const char*>(data), size);
    std::string error;
    auto spec = parse_signal(text, error);
    if (!spec) {
        FUZZ_REQUIRE(!error.empty());
    } else {
        FUZZ_REQUIRE(error.empty());
        FUZZ_REQUIRE(std::isfinite(spec->freq_hz) && spec->freq_hz >= 0);
        FUZZ_REQUIRE(std::isfinite(spec->amp_v) && spec->amp_v >= 0);
        FUZZ_REQUIRE(std::isfinite(spec->offset_v));
        FUZZ_REQUIRE(std::isfinite(spec->noise_v) && spec->noise_v >= 0);
        // The sanitizers judge the arithmetic; a signal with sane numbers
        // gives sane volts.
        for (uint64_t t : {0ull, 1ull, 99ull, 1000003ull, 86400000000ull, ~0ull}) {
            double v = volts_at(*spec, t);
            for (double scale : {12.0, 6.0, 2.4}) (void)adcode(v, scale);
            if (spec->freq_hz < 1e9 && spec->amp_v < 1e9 && std::fabs(spec->offset_v) < 1e9 && spec->noise_v < 1e9)
                FUZZ_REQUIRE(std::isfinite(v));
        }
    }

    error.clear();
    if (is_replay(text)) {
        auto replay = parse_replay(text, error);
        FUZZ_REQUIRE(replay.has_value() == error.empty());
        if (replay) {
            FUZZ_REQUIRE(!replay->path.empty());
            FUZZ_REQUIRE(replay->path.find(',') == std::string::npos);  // the path ends at the first comma
            FUZZ_REQUIRE(std::isfinite(replay->amp_v) && std::isfinite(replay->offset_v));
        }
    }

    // The option's one parse: whichever of the two the text names.
    error.clear();
    auto input = parse_input(text, error);
    FUZZ_REQUIRE(input.has_value() == error.empty());
    if (input) FUZZ_REQUIRE(std::holds_alternative<ReplaySpec>(*input) == is_replay(text));
    if (input && !is_replay(text)) FUZZ_REQUIRE(spec.has_value());

    error.clear();
    auto range = parse_range(text, error);
    FUZZ_REQUIRE(range.has_value() == error.empty());
    return 0;
}
