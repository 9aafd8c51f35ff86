#include "entry/module.h"
#include "entry/modulefile.h"

#include <dlfcn.h>
#include <elf.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdint>
#include <cstring>
#include <filesystem>
#include <system_error>
#include <vector>

#include "entry/modulepath.h"

namespace velkor::plat {
namespace {

// dlopen maps a module's segments as its headers give them: a file cut short
// (a copy or an install that did not finish) would end the process with
// SIGBUS. Anything else that is not a module, dlopen itself refuses.
bool cut_short(int fd, std::string& why) {
    Elf64_Ehdr eh{};
    if (::pread(fd, &eh, sizeof eh, 0) != ssize_t(sizeof eh)) return false;
    if (std::memcmp(eh.e_ident, ELFMAG, SELFMAG) != 0 || eh.e_ident[EI_CLASS] != ELFCLASS64 ||
        eh.e_phentsize != sizeof(Elf64_Phdr))
        return false;
    struct stat st;
    if (::fstat(fd, &st) != 0) return false;
    const uint64_t size = uint64_t(st.st_size);
    std::vector<Elf64_Phdr> ph(eh.e_phnum);
    const size_t bytes = ph.size() * sizeof(Elf64_Phdr);
    bool whole = ::pread(fd, ph.data(), bytes, off_t(eh.e_phoff)) == ssize_t(bytes);
    for (const Elf64_Phdr& p : ph)
        if (p.p_type == PT_LOAD && p.p_offset + p.p_filesz > size) whole = false;
    if (!whole) why = "the file is cut short (" + std::to_string(size) + " bytes)";
    return !whole;
}

}  // namespace

void* module_entry(const std::string& what, const char* file, const char* entry, std::string& error,
                   std::string* loaded_from) {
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
    ModuleFile opened(path, why);
    if (!opened.ok() || cut_short(opened.fd(), why)) {
        error = "cannot load the " + what + " " + path + ": " + why;
        return nullptr;
    }
    // Mapped through the descriptor that was checked, never by the name
    // again. Every symbol bound now: a module that does not fit this program
    // fails here, in one line, rather than in the middle of a run.
    const std::string mapped = opened.mapped_name();
    void* module = dlopen(mapped.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (!module) {
        why = dlerror();
        // dlerror names the file itself; say it once, by its own name.
        for (const std::string& name : {mapped, path})
            if (why.starts_with(name + ": ")) why.erase(0, name.size() + 2);
        error = "cannot load the " + what + " " + path + ": " + why;
        return nullptr;
    }
    opened.keep();
    if (loaded_from) *loaded_from = path;
    void* at = dlsym(module, entry);
    if (!at) {
        error = "the " + what + " " + path + " has no entry point " + entry;
        dlclose(module);
    }
    return at;
}

}  // namespace velkor::plat
