// A parallel port for the real libieee1284 where the machine has none: the
// ppdev device served by velkor-ppdev (the simulated unit on its cable),
// shown as /dev/parport0 at 0x378 inside mount namespaces of its own.
#pragma once

#include <sys/types.h>

#include <chrono>
#include <string>

namespace velkor::test {

// Why such a port cannot be made here (not root, no FUSE, no namespaces or
// overlayfs), or empty when it can.
std::string why_no_fake_port();

class PpDevice {
public:
    // velkor-ppdev OPTIONS (e.g. "--signal dc,offset=1.2"), mounted and
    // answering; ok() false and error() why when it did not come up.
    explicit PpDevice(const std::string& options);
    ~PpDevice();
    PpDevice(const PpDevice&) = delete;
    PpDevice& operator=(const PpDevice&) = delete;

    bool ok() const { return error_.empty(); }
    // The device file itself, outside any namespace.
    const std::string& path() const { return file_; }
    const std::string& error() const { return error_; }

    // A command that runs the rest of its line in a fresh namespace where
    // this device is /dev/parport0 (for Tmux, or run()); with no_node, the
    // port is there but its device file is not.
    std::string launcher(bool no_node = false);
    // Runs `launcher COMMAND` to its end (at most 20 s); its standard output.
    std::string run(const std::string& command, int& status, bool no_node = false);

    // Every call the device saw, one line each.
    std::string log() const;
    bool wait_log(const std::string& needle, std::chrono::milliseconds limit = std::chrono::seconds(10)) const;

private:
    void stop();

    std::string dir_;
    std::string file_;
    std::string error_;
    pid_t pid_ = -1;
    int scratches_ = 0;
};

}  // namespace velkor::test
