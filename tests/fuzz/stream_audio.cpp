// The replay's streaming reader of an audio file, through libsndfile, on any bytes.
#include "formats/audio.h"
#include "fuzz/stream.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    velkor::fuzz::check_stream(velkor::plat::open_audio, data, size);
    return 0;
}
