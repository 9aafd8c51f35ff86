// What every fuzz target shares: the entry libFuzzer calls, and a check that
// stops the run on a broken property (so the fuzzer keeps the input).
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size);

namespace velkor::fuzz {

[[noreturn]] inline void broken(const char* what, const char* file, int line) {
    std::fprintf(stderr, "%s:%d: property broken: %s\n", file, line, what);
    std::abort();
}

}  // namespace velkor::fuzz

#define FUZZ_REQUIRE(cond) \
    do {                   \
        if (!(cond)) ::velkor::fuzz::broken(#cond, __FILE__, __LINE__); \
    } while (0)
