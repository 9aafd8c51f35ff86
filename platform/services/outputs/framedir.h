// The directory a run saves frames in, reached through one descriptor, so
// that every name velkor gives there is its own and never a symbolic link's.
// A frame's files are written under hidden names of the run's own, synced,
// and only then linked to their frame names, which never replaces a file; a
// kill or a power loss meanwhile leaves only the hidden files (or a frame
// partly linked), which the next run that saves there cleans up.
#pragma once

#include <span>
#include <string>
#include <string_view>

namespace velkor::plat {

class FrameDir {
public:
    // The last number a frame name may carry (scope-e999999999): years of
    // recording at the fastest pass.
    static constexpr int last_number = 999'999'999;

    struct Part {
        const char* ext;  // ".png"
        std::string_view bytes;
    };

    FrameDir() = default;
    ~FrameDir();
    FrameDir(const FrameDir&) = delete;
    FrameDir& operator=(const FrameDir&) = delete;

    // 0, or the errno of the failure.
    int open(const std::string& dir);
    int fd() const { return fd_; }

    // Cleans up what interrupted saves left (a frame linked in part is taken
    // back whole), then the highest frame number there, 0 for none.
    int tidy();

    // The parts as one frame under the first number from `from` on that
    // none of them has. The number, or 0 with error ("file: reason").
    int save(std::span<const Part> parts, int from, std::string& error);

    // "scope-0007" for number 7, up to scope-9999; then a letter that tells
    // how many digits follow, so that the names sort in the order of their
    // numbers, in bytes and in any locale: scope-a10000 to scope-a99999,
    // scope-b100000 to scope-b999999, and so on.
    static std::string name(int number);
    // "DIR/scope-0007".
    std::string base(int number) const;

private:
    std::string dir_;
    int fd_ = -1;
};

}  // namespace velkor::plat
