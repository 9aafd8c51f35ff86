/*
 * Installs the build tree into a scratch directory and reads back what landed there, with shell
 * and text helpers for checking it. The InstalledTree constructors fix the paths and end in
 * install(), which goes through run_locked() and keeps the outcome and log. manifest() then reads
 * the copied manifest, while files() walks the disk, both as sorted prefix-relative paths that can
 * be compared.
 */
#include "e2e/installed.h"

#include <stdlib.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>

namespace velkor::test {

namespace fs = std::filesystem;

std::string build_dir() { return fs::path(VELKOR_BINARY).parent_path().string(); }

Scratch::Scratch() {
    // A writable array, since mkdtemp replaces the X's in place with the name it made.
    char tmpl[] = "/tmp/velkor-install-XXXXXX";
    if (!mkdtemp(tmpl)) {
        std::perror("mkdtemp");
        std::abort();
    }
    path_ = tmpl;
}

Scratch::~Scratch() {
    // With an error code remove_all reports failure there instead of throwing a filesystem error
    // out of the destructor.
    std::error_code ec;
    fs::remove_all(path_, ec);
}

ShellRun run_locked(const std::string& cmd) {
    // The longest a package takes here is a few seconds; five minutes is
    // a tree that is stuck, said as a failure.
    return run_shell("flock -w 300 " + shell_quote(build_dir() + "/.velkor-install.lock") + " sh -c " +
                     shell_quote(cmd) + " </dev/null 2>&1");
}

std::string exec_start(const std::string& unit) {
    // The space's position counts from the line's start, so 10 comes off for a length: in
    // "ExecStart=/bin/x -v" it is at 16, giving 6 characters, "/bin/x". With no space the huge
    // count is cut at the line's end.
    for (const std::string& line : lines_of(unit))
        if (line.starts_with("ExecStart=")) return line.substr(10, line.find(' ') - 10);
    return "";
}

ShellRun verify_unit(const std::string& unit, const std::string& dir, const std::string& name) {
    // The temporary stream closes at the end of this statement, so the unit is on file before
    // systemd-analyze opens it.
    std::ofstream(dir + "/" + name) << unit;
    return run_shell("cd " + shell_quote(dir) + " && systemd-analyze verify ./" + shell_quote(name) + " </dev/null 2>&1");
}

std::string replaced(std::string text, const std::string& from, const std::string& to) {
    // The search resumes after the inserted text, so a `to` that contains `from` is not replaced
    // again.
    for (size_t at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size()))
        text.replace(at, from.size(), to);
    return text;
}

std::vector<std::string> lines_of(const std::string& text) {
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
}

InstalledTree::InstalledTree() : prefix_(scratch_.path() + "/usr/local"), here_(prefix_) { install(); }

InstalledTree::InstalledTree(const Existing& existing) : prefix_(scratch_.path() + "/usr/local"), here_(prefix_) {
    for (const std::string& d : existing.dirs) fs::create_directories(here_ + "/" + d);
    install();
}

InstalledTree::InstalledTree(Staged) : destdir_(scratch_.path() + "/stage"), prefix_("/velkor-staged-prefix"), here_(destdir_ + prefix_) {
    install();
}

void InstalledTree::install() {
    const std::string b = shell_quote(build_dir());
    // Both copies run under the same lock as the install, before another one can overwrite the
    // lists; the && chain makes ok_ false if any step fails.
    ShellRun r = run_locked((destdir_.empty() ? "" : "DESTDIR=" + shell_quote(destdir_) + " ") + "cmake --install " + b +
                            " --prefix " + shell_quote(prefix_) + " && cp " + b + "/install_manifest.txt " +
                            shell_quote(manifest_file()) + " && cp " + b + "/install_dirs.txt " +
                            shell_quote(scratch_.path() + "/install_dirs.txt"));
    log_ = r.out;
    ok_ = r.status == 0;
}

std::vector<std::string> InstalledTree::manifest() const {
    std::vector<std::string> paths;
    // Compared with prefix_, not here_, because CMake's manifest leaves DESTDIR out of its paths.
    for (const std::string& line : lines_of(slurp(manifest_file())))
        if (line.starts_with(prefix_ + "/")) paths.push_back(line.substr(prefix_.size() + 1));
        else if (!line.empty()) paths.push_back("outside the prefix: " + line);
    std::sort(paths.begin(), paths.end());
    return paths;
}

std::vector<std::string> InstalledTree::files() const {
    std::vector<std::string> paths;
    std::error_code ec;
    for (auto it = fs::recursive_directory_iterator(here_, ec); !ec && it != fs::recursive_directory_iterator();
         it.increment(ec))
        if (!it->is_directory() || it->is_symlink()) paths.push_back(fs::relative(it->path(), here_).string());
    std::sort(paths.begin(), paths.end());
    return paths;
}

}  // namespace velkor::test
