// A session's directory walked in parts, on any bytes: what the parts give
// is what one walk gives, fault, order and mark for mark.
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
    const ChunkScan whole = scan_chunks(bytes, *dir, "analog-1-1-", 1, 1);
    for (unsigned parts = 2; parts <= 5; ++parts) {
        const ChunkScan scan = scan_chunks(bytes, *dir, "analog-1-1-", 1, parts);
        FUZZ_REQUIRE(scan.fault == whole.fault);
        FUZZ_REQUIRE(scan.member == whole.member);
        FUZZ_REQUIRE(scan.in_order == whole.in_order);
        FUZZ_REQUIRE(scan.samples == whole.samples);
        FUZZ_REQUIRE(scan.marks.size() == whole.marks.size());
        for (size_t k = 0; k < scan.marks.size(); ++k) {
            FUZZ_REQUIRE(scan.marks[k].at == whole.marks[k].at);
            FUZZ_REQUIRE(scan.marks[k].first == whole.marks[k].first);
            FUZZ_REQUIRE(scan.marks[k].ordinal == whole.marks[k].ordinal);
        }
    }
    return 0;
}
