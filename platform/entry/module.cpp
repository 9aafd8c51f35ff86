#include "entry/module.h"
#include "entry/modulefile.h"

#include <dlfcn.h>
#include <elf.h>

#include <cstdint>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <system_error>
#include <vector>

#include "entry/modulepath.h"

namespace velkor::plat {
namespace {

// dlopen maps a module's segments as its headers give them: a file cut short
// (a copy or an install that did not finish) would end the process with
// SIGBUS. Anything else that is not a module, dlopen itself refuses.
bool cut_short(const std::string& path, std::string& why) {
    std::ifstream in(path, std::ios::binary);
    Elf64_Ehdr eh{};
    if (!in.read(reinterpret_cast<char*>(&eh), sizeof eh)) return false;
    if (std::memcmp(eh.e_ident, ELFMAG, SELFMAG) != 0 || eh.e_ident[EI_CLASS] != ELFCLASS64 ||
        eh.e_phentsize != sizeof(Elf64_Phdr))
        return false;
    std::error_code ec;
    uint64_t size = std::filesystem::file_size(path, ec);
    if (ec) return false;
    std::vector<Elf64_Phdr> ph(eh.e_phnum);
    in.seekg(std::streamoff(eh.e_phoff));
    bool whole = in.read(reinterpret_cast<char*>(ph.data()), std::streamsize(ph.size() * sizeof(Elf64_Phdr))).good();
    for (const Elf64_Phdr& p : ph)
        if (p.p_type == PT_LOAD && p.p_offset + p.p_filesz > size) whole = false;
    if (!whole) why = "the file is cut short (" + std::to_string(size) + " bytes)";
    return !whole;
}

}  // namespace

void* module_entry(const std::string& what, const char* file, const char* entry, std::string& error) {
    std::error_code ec;
    std::filesystem::path exe = std::filesystem::read_symlink("/proc/self/exe", ec);
    if (ec) {
        error = "cannot find the " + what + ": /proc/self/exe: " + ec.message();
        return nullptr;
    }
    // The first place that holds anything by that name: a broken module
    // there is said as broken, not passed over for another.
    std::string path;
    std::vector<std::filesystem::path> places = module_places(exe, file);
    for (const auto& place : places) {
        if (std::filesystem::symlink_status(place, ec).type() == std::filesystem::file_type::not_found) continue;
        path = place.string();
        break;
    }
    if (path.empty()) {
        error = "cannot find the " + what + " " + file + " beside " + exe.string() + " or in " +
                places.back().parent_path().string();
        return nullptr;
    }
    std::string why;
    if (!module_file_trusted(path, why) || cut_short(path, why)) {
        error = "cannot load the " + what + " " + path + ": " + why;
        return nullptr;
    }
    // Every symbol bound now: a module that does not fit this program fails
    // here, in one line, rather than in the middle of a run.
    void* module = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (!module) {
        why = dlerror();
        // dlerror names the file itself; say it once.
        if (why.starts_with(path + ": ")) why.erase(0, path.size() + 2);
        error = "cannot load the " + what + " " + path + ": " + why;
        return nullptr;
    }
    void* at = dlsym(module, entry);
    if (!at) {
        error = "the " + what + " " + path + " has no entry point " + entry;
        dlclose(module);
    }
    return at;
}

}  // namespace velkor::plat
