#include "entry/version.h"

#include <dlfcn.h>

#include <string>

#include "entry/module.h"
#include "entry/buildinfo.h"
#include "formats/module.h"
#include "formats/pngversion.h"
#include "term/version.h"
#include "window/module.h"

namespace velkor::plat {
namespace {

using ModuleVersions = const char* (*)();

// "window module /usr/lib/velkor/velkor-window.so: SDL2 2.26.5", or
// "window module: not loaded (the reason)".
std::string module_line(const std::string& what, const char* file, const char* entry) {
    std::string error;
    auto versions = reinterpret_cast<ModuleVersions>(module_entry(what, file, entry, error));
    if (!versions) return what + ": not loaded (" + error + ")";
    Dl_info info{};
    std::string where = dladdr(reinterpret_cast<void*>(versions), &info) && info.dli_fname ? info.dli_fname : file;
    return what + " " + where + ": " + versions();
}

}  // namespace

void print_version(std::FILE* out) {
    std::string revision = build_revision();
    std::fprintf(out, "velkor %s%s\n", VELKOR_VERSION, revision.empty() ? "" : (" (git " + revision + ")").c_str());
    std::fprintf(out, "built with %s, %s, %s\n", ncurses_version().c_str(), ("libieee1284 " + std::string(built_ieee1284_version())).c_str(),
                 png_version().c_str());
    std::fprintf(out, "%s\n", module_line("window module", window_module_file, window_module_versions).c_str());
    std::fprintf(out, "%s\n", module_line("formats module", formats_module_file, formats_module_versions).c_str());
}

}  // namespace velkor::plat
