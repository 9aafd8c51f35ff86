// The replay's streaming reader of a sigrok session, on any bytes.
#include "formats/srzip.h"
#include "fuzz/stream.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    velkor::fuzz::check_stream(velkor::plat::open_srzip, data, size);
    return 0;
}
