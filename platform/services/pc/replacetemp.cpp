#include "services/pc/replacetemp.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "partfile.h"

namespace velkor::plat {
namespace {

void drop(const std::string& temp) {
    int fd = lock_abandoned(AT_FDCWD, temp.c_str());
    if (fd < 0) return;
    unlink(temp.c_str());  // its writer is gone
    close(fd);
}

}  // namespace

std::string replace_temp_name(const char* name) {
    const char* slash = std::strrchr(name, '/');
    // Without a slash dir is empty: "a.cfg" gives ".a.cfg.velkor-part", relative to the current
    // directory.
    std::string dir = slash ? std::string(name, size_t(slash - name) + 1) : std::string();
    return dir + "." + (slash ? slash + 1 : name) + ".velkor-part";
}

int create_replace_temp(const std::string& temp) {
    int fd = create_part(AT_FDCWD, temp.c_str(), 0666);
    if (fd >= 0 || errno != EEXIST) return fd;
    drop(temp);  // what a killed run left; held by a live run, it stays
    return create_part(AT_FDCWD, temp.c_str(), 0666);
}

void drop_abandoned_temp(const char* name) { drop(replace_temp_name(name)); }

}  // namespace velkor::plat
