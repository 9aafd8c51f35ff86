// What a module file must be before velkor maps it, as sudo and ssh ask of
// the files they trust, since its code runs with velkor's rights (root, for
// a real port): a regular file (dlopen of a FIFO would wait for ever), and
// it and every folder above it up to the root owned by root or by the user
// running velkor and writable by no one else. A sticky folder that others may
// write (/tmp) passes, as no one can replace what another owns in it; what
// lies in it must then be root's or the user's.
#pragma once

#include <string>

namespace velkor::plat {

// The module opened read-only once every folder on its real path and the
// file itself passed, checked on what was opened (each folder opened from
// the one above without following links), so that nothing can be swapped in
// between the check and the mapping.
class ModuleFile {
public:
    // Not open (ok() false) with why naming the file or the folder when path
    // may not be loaded.
    ModuleFile(const std::string& path, std::string& why);
    ~ModuleFile();
    ModuleFile(const ModuleFile&) = delete;
    ModuleFile& operator=(const ModuleFile&) = delete;

    bool ok() const { return fd_ >= 0; }
    int fd() const { return fd_; }
    // The name that maps the very file opened: /proc/self/fd/N.
    std::string mapped_name() const;
    // Kept open for the rest of the process once mapped: the loader knows a
    // module by that name, and a later module opened under a reused number
    // would be taken for it.
    void keep() { fd_ = -1; }

private:
    int fd_ = -1;
};

}  // namespace velkor::plat
