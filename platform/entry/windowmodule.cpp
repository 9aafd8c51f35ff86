#include "entry/windowmodule.h"

#include <dlfcn.h>
#include <elf.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <system_error>
#include <vector>

#include "window/module.h"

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

std::unique_ptr<Presenter> load_window_presenter(std::string& error) {
    std::error_code ec;
    std::filesystem::path exe = std::filesystem::read_symlink("/proc/self/exe", ec);
    if (ec) {
        error = "cannot find the window module: /proc/self/exe: " + ec.message();
        return nullptr;
    }
    std::string path = (exe.parent_path() / window_module_file).string();
    // Every symbol bound now: a module that does not fit this program fails
    // here, in one line, rather than in the middle of a run. It stays loaded
    // until the process ends, which is when its presenter goes.
    std::string short_why;
    if (cut_short(path, short_why)) {
        error = "cannot load the window module " + path + ": " + short_why;
        return nullptr;
    }
    void* module = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (!module) {
        std::string why = dlerror();
        // dlerror names the file itself; say it once.
        if (why.starts_with(path + ": ")) why.erase(0, path.size() + 2);
        error = "cannot load the window module " + path + ": " + why;
        return nullptr;
    }
    auto open = reinterpret_cast<WindowModuleEntry>(dlsym(module, window_module_entry));
    if (!open) {
        error = "the window module " + path + " has no entry point " + window_module_entry;
        dlclose(module);
        return nullptr;
    }
    char why[512] = "";
    std::unique_ptr<Presenter> presenter(open(why, sizeof why));
    if (!presenter) error = why[0] ? why : "the window module " + path + " opened no window";
    return presenter;
}

}  // namespace velkor::plat
