/*
 * Hands out one constant table of format functions; its audio opener goes through module, which
 * looks up the loadable module's table on first use and keeps the outcome.
 */
#include "entry/lazyformats.h"

#include <memory>
#include <optional>
#include <string>

#include "entry/module.h"
#include "formats/framecsv.h"
#include "formats/module.h"
#include "formats/png.h"
#include "formats/srzip.h"

namespace velkor::plat {
namespace {

// The module's table, loaded once; nullptr and error when it cannot be.
const ModuleFormats* module(std::string& error) {
    // Static like loaded, since the lookup runs once: after a failure, later calls copy the same
    // reason into error.
    static std::string failed;
    static const ModuleFormats* loaded = static_cast<const ModuleFormats*>(
        module_entry("formats module", formats_module_file, formats_module_entry, failed));
    if (!loaded) error = failed;
    return loaded;
}

std::unique_ptr<SampleStream> audio_from_module(std::unique_ptr<ByteSource> bytes, std::string& error) {
    const ModuleFormats* m = module(error);
    return m ? m->open_audio(std::move(bytes), error) : nullptr;
}

}  // namespace

const FormatTable& lazy_formats() {
    // Holds only function addresses, so handing out the table loads nothing.
    static constexpr FormatTable table{read_scope_csv, open_srzip, audio_from_module,
                                       frame_csv, encode_png, encode_srzip};
    return table;
}

}  // namespace velkor::plat
