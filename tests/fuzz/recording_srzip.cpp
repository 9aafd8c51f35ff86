// The replay's reader of a sigrok session (srzip), on any bytes.
#include "fuzz/recording.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    velkor::fuzz::check_reader(velkor::plat::read_srzip, data, size);
    return 0;
}
