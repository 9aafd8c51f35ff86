// The replay's reader of velkor's own frame CSV, on any bytes.
#include "fuzz/recording.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    velkor::fuzz::check_reader(velkor::plat::read_scope_csv, data, size);
    return 0;
}
