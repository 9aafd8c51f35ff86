// velkor as a user gets it: installed from this build tree into a prefix of
// the test's own (cmake --install, as make install does), or packaged by
// CPack as make deb does. Both write the build tree's install_manifest.txt,
// so each runs under the tree's install lock, with a bounded wait.
#pragma once

#include <string>
#include <vector>

#include "support/shell.h"

namespace velkor::test {

// The build tree: velkor is built at its top.
std::string build_dir();

// A scratch directory, removed with everything in it at the end.
class Scratch {
public:
    Scratch();
    ~Scratch();
    Scratch(const Scratch&) = delete;
    Scratch& operator=(const Scratch&) = delete;
    const std::string& path() const { return path_; }

private:
    std::string path_;
};

class InstalledTree {
public:
    // Installs under <scratch>/usr/local; ok() says whether it did.
    InstalledTree();
    // Staged, as a packager does, within DESTDIR <scratch>/stage; its prefix
    // is one no machine has, so that an uninstall that forgot the DESTDIR
    // would find nothing to remove.
    struct Staged {};
    explicit InstalledTree(Staged);
    // Installs under <scratch>/usr/local, where these folders below the
    // prefix were made before (as a machine has its bin/).
    struct Existing {
        std::vector<std::string> dirs;
    };
    explicit InstalledTree(const Existing& existing);
    bool ok() const { return ok_; }
    const std::string& log() const { return log_; }
    const std::string& root() const { return scratch_.path(); }
    // Where the tree is now: the prefix, within the DESTDIR when staged.
    const std::string& prefix() const { return here_; }
    const std::string& destdir() const { return destdir_; }
    std::string bin() const { return here_ + "/bin/velkor"; }
    // The install's manifest, and beside it the list of the folders it made,
    // copied out of the build tree.
    std::string manifest_file() const { return scratch_.path() + "/install_manifest.txt"; }
    // What the install wrote, as paths below the prefix ("bin/velkor"), sorted.
    std::vector<std::string> manifest() const;
    // Every file (or link) now below the prefix, the same way.
    std::vector<std::string> files() const;

private:
    Scratch scratch_;
    void install();
    std::string destdir_;  // "" when not staged
    std::string prefix_;   // what --prefix said
    std::string here_;     // destdir_ + prefix_
    std::string log_;
    bool ok_ = false;
};

// Runs a command line with the build tree's install lock held, stdin from
// /dev/null, stdout and stderr together.
ShellRun run_locked(const std::string& cmd);

// The program a systemd unit's ExecStart runs ("" when it has none).
std::string exec_start(const std::string& unit);

// systemd-analyze verify of the unit's text, as velkor-dvm-log.service in
// the folder given.
ShellRun verify_unit(const std::string& unit, const std::string& dir,
                     const std::string& name = "velkor-dvm-log.service");

// The text with every `from` in it replaced by `to`.
std::string replaced(std::string text, const std::string& from, const std::string& to);

// The lines of text, without their line ends.
std::vector<std::string> lines_of(const std::string& text);

}  // namespace velkor::test
