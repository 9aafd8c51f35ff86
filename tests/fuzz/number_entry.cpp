// The number entry's two conversions ("%f", "%d") on any line: what they
// give reads back the same when printed, and a line that is an integer for
// "%d" is a number for "%f" too.
#include <cmath>
#include <cstdio>
#include <string_view>

#include "fuzz/target.h"
#include "services/pc/lineinput.h"

using velkor::plat::parse_float;
using velkor::plat::parse_int16;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);

    int16_t i = 0;
    const bool is_int = parse_int16(text, i);
    if (is_int) {
        char back[16];
        std::snprintf(back, sizeof back, "%d", int(i));
        int16_t again = 0;
        FUZZ_REQUIRE(parse_int16(back, again) && again == i);
    }

    float f = 0;
    const bool is_float = parse_float(text, f);
    FUZZ_REQUIRE(!is_int || is_float);
    if (is_float && std::isfinite(f)) {
        char back[48];
        std::snprintf(back, sizeof back, "%.9g", double(f));
        float again = 0;
        FUZZ_REQUIRE(parse_float(back, again) && again == f);
    }
    FUZZ_REQUIRE(!is_float || !std::isnan(f));  // no words, so never a NaN
    return 0;
}
