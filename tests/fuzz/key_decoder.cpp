// The terminal's key decoder on any bytes: fed in one piece or cut into
// reads of any sizes, it gives the same keys. The first byte picks the cuts.
#include <cstdint>
#include <vector>

#include "fuzz/target.h"
#include "term/keydecode.h"

namespace {

std::vector<uint16_t> keys(velkor::plat::KeyDecoder& d) {
    std::vector<uint16_t> k;
    while (d.has_key()) k.push_back(d.take());
    return k;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size == 0) return 0;
    uint32_t seed = data[0] | 1u;
    ++data;
    --size;

    velkor::plat::KeyDecoder whole;
    whole.feed(data, size);
    whole.end_of_burst();
    FUZZ_REQUIRE(!whole.incomplete());
    const std::vector<uint16_t> want = keys(whole);

    velkor::plat::KeyDecoder cut;
    std::vector<uint16_t> got;
    for (size_t at = 0; at < size;) {
        seed = seed * 1103515245u + 12345u;
        size_t n = 1 + (seed >> 16) % 7;
        if (n > size - at) n = size - at;
        cut.feed(data + at, n);
        at += n;
        for (uint16_t k : keys(cut)) got.push_back(k);
    }
    cut.end_of_burst();
    FUZZ_REQUIRE(!cut.incomplete());
    for (uint16_t k : keys(cut)) got.push_back(k);
    FUZZ_REQUIRE(got == want);
    return 0;
}
