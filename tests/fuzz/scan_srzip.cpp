// A session's directory walked in parts, on any bytes: whatever the parts
// give is what one walk gives, mark for mark, or nothing.
#include <memory>

#include "formats/bytesource.h"
#include "formats/srzipscan.h"
#include "formats/zipread.h"
#include "fuzz/target.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    using namespace velkor::plat;
    MemoryBytes bytes(Bytes(data, size));
    auto dir = find_zip_directory(bytes);
    if (!dir) return 0;
    auto whole = scan_in_parts(bytes, *dir, "analog-1-1-", 1, 1);
    for (unsigned parts = 2; parts <= 5; ++parts) {
        auto scan = scan_in_parts(bytes, *dir, "analog-1-1-", 1, parts);
        if (!scan) continue;
        FUZZ_REQUIRE(whole);
        FUZZ_REQUIRE(scan->samples == whole->samples);
        FUZZ_REQUIRE(scan->marks.size() == whole->marks.size());
        for (size_t k = 0; k < scan->marks.size(); ++k) {
            FUZZ_REQUIRE(scan->marks[k].at == whole->marks[k].at);
            FUZZ_REQUIRE(scan->marks[k].first == whole->marks[k].first);
            FUZZ_REQUIRE(scan->marks[k].ordinal == whole->marks[k].ordinal);
        }
    }
    return 0;
}
