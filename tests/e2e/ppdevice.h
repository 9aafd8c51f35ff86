// A parallel port for the real libieee1284 where the machine has none: the
// ppdev device served by velkor-ppdev (the simulated unit on its cable),
// shown as /dev/parport0 at 0x378 inside mount namespaces of its own.
#pragma once

#include <string>

#include "e2e/fuseserver.h"

namespace velkor::test {

// Why such a port cannot be made here (not root, no FUSE, no namespaces or
// overlayfs), or empty when it can.
std::string why_no_fake_port();

// Its path() is the device file itself, outside any namespace; its log()
// every call the device saw, one line each.
class PpDevice : public FuseServer {
public:
    // velkor-ppdev OPTIONS (e.g. "--signal dc,offset=1.2"), mounted and
    // answering; ok() false and error() why when it did not come up.
    explicit PpDevice(const std::string& options);

    // A command that runs the rest of its line in a fresh namespace where
    // this device is /dev/parport0 (for Tmux, or run()); with no_node, the
    // port is there but its device file is not.
    std::string launcher(bool no_node = false);
    // Runs `launcher COMMAND` to its end (at most 20 s); its standard output.
    std::string run(const std::string& command, int& status, bool no_node = false);

private:
    int scratches_ = 0;
};

}  // namespace velkor::test
