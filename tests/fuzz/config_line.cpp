// VELKOR.CFG as anything at all: rdconfig reads it, through the whole PC.
// Whatever it reads, the pair stays a pair, nothing is asked of the operator,
// and the port it settles on reads back the same from the file F8 writes.
#include <cstdio>
#include <memory>
#include <string>

#include "fuzz/target.h"
#include "settings.h"
#include "support/harness.h"
#include "support/workdir.h"

namespace {

void write_cfg(const void* bytes, size_t n) {
    std::FILE* f = std::fopen("VELKOR.CFG", "wb");
    FUZZ_REQUIRE(f != nullptr);
    FUZZ_REQUIRE(std::fwrite(bytes, 1, n, f) == n);
    FUZZ_REQUIRE(std::fclose(f) == 0);
}

int16_t read_cfg(velkor::test::Harness& h) {
    FUZZ_REQUIRE(h.call([] { velkor::rdconfig(); }) == 0);  // no key was waited for
    FUZZ_REQUIRE(velkor::statusport == int16_t(velkor::dataport + 1));
    FUZZ_REQUIRE(h.line(0).empty());                        // and nothing was said
    return velkor::dataport;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    velkor::test::WorkDir dir(nullptr);  // for this input only: the fuzzer reads its files by relative paths
    velkor::test::Harness h;
    const int16_t before = velkor::dataport;
    write_cfg(data, size);
    const int16_t port = read_cfg(h);

    // A port changed by the file is one F8 can write: as F8 writes it, it
    // reads back the same.
    if (port != before) {
        char line[16];
        int n = std::snprintf(line, sizeof line, "%x\n", unsigned(uint16_t(port)));
        write_cfg(line, size_t(n));
        velkor::dataport = before;
        FUZZ_REQUIRE(read_cfg(h) == port);
    }
    return 0;
}
