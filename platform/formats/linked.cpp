/*
 * Hands out one constant table of format readers and writers; being static, its reference stays
 * valid after return.
 */
#include "formats/audio.h"
#include "formats/framecsv.h"
#include "formats/png.h"
#include "formats/srzip.h"
#include "formats/table.h"

namespace velkor::plat {

const FormatTable& linked_formats() {
    static constexpr FormatTable table{read_scope_csv, open_srzip, open_audio, frame_csv, encode_png, encode_srzip};
    return table;
}

}  // namespace velkor::plat
