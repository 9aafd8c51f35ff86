#include "entry/modulefile.h"

#include <grp.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>

namespace velkor::plat {
namespace {

std::string mode_text(const struct stat& st) {
    char s[8];
    std::snprintf(s, sizeof s, "%04o", unsigned(st.st_mode & 07777));
    return s;
}

// Whether the group of st has no member but st's owner: a user's own group
// (Debian's default) makes group write no wider than the owner's.
bool owners_own_group(const struct stat& st) {
    const passwd* pw = getpwuid(st.st_uid);
    if (!pw) return false;
    std::string owner = pw->pw_name;
    gid_t primary = pw->pw_gid;
    const group* gr = getgrgid(st.st_gid);
    if (!gr) return false;
    for (char** m = gr->gr_mem; *m; ++m)
        if (owner != *m) return false;
    return gr->gr_mem[0] ? true : primary == st.st_gid;
}

// Empty when only the owner and root may write it, else why not.
std::string wider_writer(const struct stat& st) {
    std::string who;
    if (st.st_mode & S_IWOTH) {
        who = "anyone";
    } else if ((st.st_mode & S_IWGRP) && !owners_own_group(st)) {
        const group* gr = getgrgid(st.st_gid);
        who = "its group ";
        who += gr ? std::string(gr->gr_name) : std::to_string(st.st_gid);
    } else {
        return {};
    }
    who += " may write it (mode ";
    who += mode_text(st);
    who += ")";
    return who;
}

}  // namespace

bool module_file_trusted(const std::string& path, std::string& why) {
    struct stat st;
    if (::stat(path.c_str(), &st) != 0) return true;  // dlopen says what is missing
    if (!S_ISREG(st.st_mode)) {
        why = "not a regular file";
        return false;
    }
    why = wider_writer(st);
    if (!why.empty()) return false;
    std::error_code ec;
    std::filesystem::path real = std::filesystem::canonical(path, ec);
    std::filesystem::path dir = (ec ? std::filesystem::path(path) : real).parent_path();
    if (dir.empty()) dir = ".";
    const std::string folder = dir.string();
    if (::stat(folder.c_str(), &st) != 0) {
        why = folder + ": " + std::strerror(errno);
        return false;
    }
    std::string wider = wider_writer(st);
    if (!wider.empty()) {
        why = "its folder ";
        why += folder;
        why += ": ";
        why += wider;
        return false;
    }
    return true;
}

}  // namespace velkor::plat
