// A small file system of a test's own (a tmpfs), where the test may mount
// one (as root, as CI runs); otherwise why not, for the test to skip with.
#pragma once

#include <sys/mount.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>

namespace velkor::test {

class SmallFs {
public:
    static constexpr int page = 4096;

    explicit SmallFs(int kib = 256) {
        char tmpl[] = "/tmp/velkor-fs-XXXXXX";
        if (!mkdtemp(tmpl)) {
            why_not_ = std::string("mkdtemp: ") + std::strerror(errno);
            return;
        }
        path_ = tmpl;
        std::string opts = "size=" + std::to_string(kib) + "k,mode=0755";
        if (::mount("tmpfs", path_.c_str(), "tmpfs", 0, opts.c_str()) != 0)
            why_not_ = "cannot mount a tmpfs here (" + std::string(std::strerror(errno)) + "); needs root";
        else
            mounted_ = true;
    }
    ~SmallFs() {
        if (mounted_) ::umount2(path_.c_str(), MNT_DETACH);
        std::error_code ec;
        if (!path_.empty()) std::filesystem::remove_all(path_, ec);
    }
    SmallFs(const SmallFs&) = delete;
    SmallFs& operator=(const SmallFs&) = delete;

    bool mounted() const { return mounted_; }
    const std::string& why_not() const { return why_not_; }
    const std::string& path() const { return path_; }
    std::string file(const std::string& name) const { return path_ + "/" + name; }

    // Fills it with files of one page each, then removes enough of them to
    // leave `pages` pages free.
    void fill(int pages_left = 0) {
        int n = 0;
        std::string block(page, 'x');
        for (;; ++n) {
            std::string name = filler(n);
            std::FILE* f = std::fopen(name.c_str(), "wb");
            if (!f) break;
            bool ok = std::fwrite(block.data(), 1, block.size(), f) == block.size();
            ok = std::fclose(f) == 0 && ok;
            if (!ok) {
                std::remove(name.c_str());
                break;
            }
        }
        for (int k = 1; k <= pages_left && k <= n; ++k) std::remove(filler(n - k).c_str());
    }
    // Remounts it read-only: even root cannot write there then.
    bool make_read_only() {
        return mounted_ && ::mount(nullptr, path_.c_str(), nullptr, MS_REMOUNT | MS_RDONLY, nullptr) == 0;
    }

private:
    std::string filler(int n) const { return file(".filler-" + std::to_string(n)); }

    std::string path_;
    std::string why_not_;
    bool mounted_ = false;
};

}  // namespace velkor::test
