/*
 * Prints a version report: the program's own version, a line for its libraries, then one for each
 * of two modules. Library versions travel as tab-separated text, both from the functions called
 * here and from the function looked up in each module, and said() makes them readable. A module
 * that fails to load changes only its own line.
 */
#include "entry/version.h"

#include <sstream>
#include <string>

#include "entry/buildinfo.h"
#include "entry/module.h"
#include "formats/module.h"
#include "formats/pngversion.h"
#include "formats/zlibversion.h"
#include "term/version.h"
#include "window/module.h"

namespace velkor::plat {
namespace {

using ModuleVersions = const char* (*)();

// Lines of "name<TAB>built<TAB>running" as "name built", with
// " (running R)" when R differs, joined by ", ".
std::string said(const std::string& lines) {
    std::istringstream in(lines);
    std::string out, line;
    while (std::getline(in, line)) {
        std::istringstream fields(line);
        // Fresh for each line, so a missing field stays empty.
        std::string name, built, running;
        std::getline(fields, name, '\t');
        std::getline(fields, built, '\t');
        std::getline(fields, running, '\t');
        out += (out.empty() ? "" : ", ") + name + " " + built;
        // Built 1.2 and running 1.3 add " (running 1.3)"; equal or empty adds nothing.
        if (!running.empty() && running != built) out += " (running " + running + ")";
    }
    return out;
}

// "window module /usr/lib/velkor/velkor-window.so: SDL2 2.26.5", or
// "window module: not loaded (the reason)".
std::string module_line(const std::string& what, const char* file, const char* entry) {
    std::string error;
    std::string where;
    // Nothing checks this cast: the entry must match ModuleVersions.
    auto versions = reinterpret_cast<ModuleVersions>(module_entry(what, file, entry, error, &where));
    if (!versions) return what + ": not loaded (" + error + ")";
    return what + " " + where + ": " + said(versions());
}

}  // namespace

void print_version(std::FILE* out) {
    std::string revision = build_revision();
    // The temporary string behind c_str() lives until fprintf returns.
    std::fprintf(out, "velkor %s%s\n", VELKOR_VERSION, revision.empty() ? "" : (" (git " + revision + ")").c_str());
    // libieee1284 tells no running version of its own.
    std::string built =
        ncurses_version() + "libieee1284\t" + built_ieee1284_version() + "\t\n" + png_version() + zlib_versions();
    std::fprintf(out, "built with %s\n", said(built).c_str());
    std::fprintf(out, "%s\n", module_line("window module", window_module_file, window_module_versions).c_str());
    std::fprintf(out, "%s\n", module_line("formats module", formats_module_file, formats_module_versions).c_str());
}

}  // namespace velkor::plat
