// velkor installed into a prefix of its own and used from elsewhere, as a
// user of `sudo make install` would: the program and its modules, the
// manual page, the completion, the desktop entry, the decoder, and what the
// uninstall leaves.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "e2e/installed.h"
#include "support/shell.h"

namespace velkor::test {
namespace {

namespace fs = std::filesystem;

bool has(const std::vector<std::string>& v, const std::string& s) { return std::find(v.begin(), v.end(), s) != v.end(); }

TEST(Installed, WritesWhatItsManifestListsAndNothingElse) {
    InstalledTree tree;
    ASSERT_TRUE(tree.ok()) << tree.log();
    const auto manifest = tree.manifest();
    EXPECT_EQ(manifest, tree.files());
    for (const char* path : {"bin/velkor", "lib/velkor/velkor-window.so", "lib/velkor/velkor-formats.so",
                             "share/man/man1/velkor.1.gz", "share/bash-completion/completions/velkor",
                             "share/applications/velkor.desktop", "share/libsigrokdecode/decoders/velkor/__init__.py",
                             "share/libsigrokdecode/decoders/velkor/pd.py", "share/doc/velkor/README.md",
                             "share/doc/velkor/docs/install.md", "share/doc/velkor/docs/real-unit.md",
                             "share/doc/velkor/copyright", "share/doc/velkor/changelog.gz"})
        EXPECT_TRUE(has(manifest, path)) << path;
}

// --version and --list-ports of the installed binary, started from a
// directory that has nothing of velkor in it: the modules are the
// installed ones, found from the binary's own place.
TEST(Installed, RunsFromAnotherDirectory) {
    InstalledTree tree;
    ASSERT_TRUE(tree.ok()) << tree.log();
    Scratch elsewhere;
    const std::string cd = "cd " + shell_quote(elsewhere.path()) + " && ";
    ShellRun version = run_shell(cd + shell_quote(tree.bin()) + " --version </dev/null 2>&1");
    ASSERT_EQ(version.status, 0) << version.out;
    auto lines = lines_of(version.out);
    ASSERT_EQ(lines.size(), 4u) << version.out;
    EXPECT_TRUE(lines[0].starts_with("velkor " VELKOR_VERSION)) << version.out;
    EXPECT_TRUE(lines[1].starts_with("built with ncurses ")) << version.out;
    EXPECT_NE(lines[1].find(", libieee1284 "), std::string::npos) << version.out;
    EXPECT_EQ(lines[2].rfind("window module " + tree.prefix() + "/lib/velkor/velkor-window.so: SDL2 ", 0), 0u)
        << version.out;
    EXPECT_EQ(lines[3].rfind("formats module " + tree.prefix() + "/lib/velkor/velkor-formats.so: libsndfile ", 0), 0u)
        << version.out;

    ShellRun ports = run_shell(cd + shell_quote(tree.bin()) + " --list-ports </dev/null 2>&1");
    EXPECT_EQ(ports.status, 0) << ports.out;
    auto found = lines_of(ports.out);
    ASSERT_FALSE(found.empty());
    for (const std::string& line : found)
        EXPECT_TRUE(line == "no parallel ports found" || line.starts_with("0x")) << ports.out;
}

// A frame saved by the installed binary with no screen, its keys from a
// script: its sigrok session is written through the installed formats
// module.
TEST(Installed, SavesAFrameThroughItsFormatsModule) {
    InstalledTree tree;
    ASSERT_TRUE(tree.ok()) << tree.log();
    Scratch elsewhere;
    std::ofstream(elsewhere.path() + "/VELKOR.CFG") << "278\n";
    const std::string frames = elsewhere.path() + "/frames";
    ShellRun run = run_shell("cd " + shell_quote(elsewhere.path()) + " && " + shell_quote(tree.bin()) +
                             " --display none --signal square,freq=100 --mode single --save frames"
                             " --keys 'F7 wait-for=\"Vpp\" Space F10' </dev/null 2>&1");
    EXPECT_EQ(run.status, 0) << run.out;
    EXPECT_EQ(run.out, "");
    for (const char* name : {"scope-0001.png", "scope-0001.csv", "scope-0001.sr", "measurements.csv"})
        EXPECT_TRUE(fs::exists(frames + "/" + name)) << name;
    // A session sigrok reads: one analog channel of 640 samples.
    ShellRun sr = run_shell("sigrok-cli -i " + shell_quote(frames + "/scope-0001.sr") + " -O csv </dev/null 2>&1");
    EXPECT_EQ(sr.status, 0) << sr.out;
    EXPECT_GE(lines_of(sr.out).size(), 640u) << sr.out;
}

TEST(Installed, ManualPageReadsWithMan) {
    InstalledTree tree;
    ASSERT_TRUE(tree.ok()) << tree.log();
    const std::string page = tree.prefix() + "/share/man/man1/velkor.1.gz";
    ShellRun man = run_shell("MANPAGER=cat MANWIDTH=80 man -l " + shell_quote(page) + " </dev/null 2>&1");
    ASSERT_EQ(man.status, 0) << man.out;
    for (const char* part : {"VELKOR(1)", "NAME", "SYNOPSIS", "DESCRIPTION", "OPTIONS", "KEYS", "FILES", "ENVIRONMENT",
                             "EXIT STATUS", "EXAMPLES", "SEE ALSO", "VELKOR.CFG", "scope-NNNN.sr", "sigrok-cli(1)",
                             "pulseview(1)", "gnuplot(1)"})
        EXPECT_NE(man.out.find(part), std::string::npos) << part << " in\n" << man.out;
    // And `man velkor` finds it by name below the prefix.
    ShellRun where = run_shell("MANPATH=" + shell_quote(tree.prefix() + "/share/man") + " man -w velkor 2>&1");
    EXPECT_EQ(where.out, page + "\n");
}

TEST(Installed, DesktopEntryIsValidAndStartsTheWindow) {
    InstalledTree tree;
    ASSERT_TRUE(tree.ok()) << tree.log();
    const std::string entry = tree.prefix() + "/share/applications/velkor.desktop";
    ShellRun check = run_shell("desktop-file-validate " + shell_quote(entry) + " 2>&1");
    EXPECT_EQ(check.status, 0) << check.out;
    EXPECT_EQ(check.out, "");
    EXPECT_TRUE(has(lines_of(slurp(entry)), "Exec=velkor --display window")) << slurp(entry);
}

// libsigrokdecode finds the installed decoder below the prefix, through
// XDG_DATA_DIRS (whose default holds /usr/local/share) or SIGROKDECODE_DIR.
TEST(Installed, SigrokFindsTheDecoder) {
    InstalledTree tree;
    ASSERT_TRUE(tree.ok()) << tree.log();
    const std::string share = tree.prefix() + "/share";
    for (const std::string& env : {"XDG_DATA_DIRS=" + shell_quote(share),
                                   "SIGROKDECODE_DIR=" + shell_quote(share + "/libsigrokdecode/decoders")}) {
        // No compiled Python left in the tree: the uninstall would leave it.
        ShellRun list = run_shell("env -u XDG_DATA_HOME HOME=" + shell_quote(tree.root()) +
                                  " PYTHONDONTWRITEBYTECODE=1 " + env + " sigrok-cli -L </dev/null 2>&1");
        EXPECT_EQ(list.status, 0) << list.out;
        EXPECT_NE(list.out.find("velkor               MORLESK VELKOR acquisition unit"), std::string::npos)
            << env << "\n" << list.out;
    }
    EXPECT_EQ(tree.manifest(), tree.files());
}

// The systemd unit of docs/ as installed: it runs the installed binary, and
// systemd takes it as it is (systemd-analyze verify also finds the binary
// it names).
TEST(Installed, TheServicesRunTheInstalledBinary) {
    InstalledTree tree;
    ASSERT_TRUE(tree.ok()) << tree.log();
    for (const std::string name : {"velkor-dvm-log.service", "velkor-metrics.service"}) {
        SCOPED_TRACE(name);
        const std::string unit = slurp(tree.prefix() + "/share/doc/velkor/docs/" + name);
        EXPECT_EQ(exec_start(unit), tree.prefix() + "/bin/velkor") << unit;
        // Nothing else changed from the repository's.
        const std::string source = slurp(VELKOR_SOURCE_DIR "/docs/" + name);
        EXPECT_EQ(unit, replaced(source, "\nExecStart=/usr/local/bin/velkor ", "\nExecStart=" + tree.bin() + " "));
        Scratch d;
        ShellRun verify = verify_unit(unit, d.path(), name);
        EXPECT_EQ(verify.status, 0) << verify.out;
        EXPECT_EQ(verify.out, "");
    }
}

// From a tree installed in place, one staged in a DESTDIR, whose manifest
// lists the paths without it (PREFIX/bin/velkor), and one installed into a
// prefix that has folders already: the uninstall given the same DESTDIR
// removes the staged files, never the listed paths themselves, and every
// folder the install made (a new prefix's whole tree) but none that was
// there before.
struct UninstallCase {
    const char* name;
    bool staged;
    std::vector<std::string> existing;  // folders below the prefix made before the install
    std::vector<std::string> left;      // what is left below the scratch folder's install root
};

class Uninstall : public testing::TestWithParam<UninstallCase> {};

std::vector<std::string> tree_below(const std::string& root) {
    std::vector<std::string> paths;
    std::error_code ec;
    for (auto it = fs::recursive_directory_iterator(root, ec); !ec && it != fs::recursive_directory_iterator();
         it.increment(ec))
        paths.push_back(fs::relative(it->path(), root).string());
    std::sort(paths.begin(), paths.end());
    return paths;
}

TEST_P(Uninstall, RemovesEveryFileAndTheFoldersTheInstallMade) {
    const UninstallCase& c = GetParam();
    std::unique_ptr<InstalledTree> tree;
    if (c.staged) tree = std::make_unique<InstalledTree>(InstalledTree::Staged{});
    else if (!c.existing.empty()) tree = std::make_unique<InstalledTree>(InstalledTree::Existing{c.existing});
    else tree = std::make_unique<InstalledTree>();
    ASSERT_TRUE(tree->ok()) << tree->log();
    if (c.staged) {
        EXPECT_TRUE(slurp(tree->manifest_file()).starts_with("/velkor-staged-prefix/bin/velkor\n"))
            << slurp(tree->manifest_file());
    }
    ASSERT_FALSE(tree->files().empty());
    std::string args = "-DMANIFEST=" + shell_quote(tree->manifest_file());
    if (c.staged) args += " -DDESTDIR=" + shell_quote(tree->destdir());
    ShellRun gone = run_shell("cmake " + args + " -P " +
                              shell_quote(std::string(VELKOR_SOURCE_DIR) + "/dist/uninstall.cmake") + " 2>&1");
    EXPECT_EQ(gone.status, 0) << gone.out;
    EXPECT_EQ(tree->files(), std::vector<std::string>{}) << gone.out;
    // The staged tree's root is the DESTDIR, the others' the scratch
    // folder's usr/, which a new prefix's uninstall takes away too.
    const std::string root = c.staged ? tree->destdir() : tree->root() + "/usr";
    EXPECT_EQ(tree_below(root), c.left) << gone.out;
    if (!c.staged && c.existing.empty()) {
        EXPECT_FALSE(fs::exists(root)) << gone.out;
    }
    for (const std::string& line : lines_of(gone.out))
        EXPECT_NE(line.find(root + "/"), std::string::npos) << "outside the tree: " << line;
}

INSTANTIATE_TEST_SUITE_P(
    Installed, Uninstall,
    testing::Values(UninstallCase{"InPlace", false, {}, {}}, UninstallCase{"Staged", true, {}, {}},
                    UninstallCase{"IntoFoldersThatWereThere",
                                  false,
                                  {"bin", "share/applications", "share/man/man1"},
                                  {"local", "local/bin", "local/share", "local/share/applications", "local/share/man",
                                   "local/share/man/man1"}}),
    [](const testing::TestParamInfo<UninstallCase>& i) { return std::string(i.param.name); });

}  // namespace
}  // namespace velkor::test
