// Runs of the real binary refused at start: each says one line, ends with
// status 2 at once (never waits on a FIFO), and leaves every file as it was.
// velkor runs from a folder of its own (bin/), so that a case can take away
// or replace the modules beside it.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <ostream>
#include <string>

#include "e2e/tmux.h"
#include "support/shell.h"

namespace velkor::test {
namespace {

struct StartCase {
    const char* name;
    const char* setup;  // shell text run in the folder first; "bin" holds velkor alone
    const char* run;    // what follows bin/velkor
    const char* line;   // standard error, after "velkor: "; DIR stands for the folder
    const char* after = "true";  // shell text that must then succeed: nothing changed
    bool needs_root = false;     // chgrp to a group we are not in
};

void PrintTo(const StartCase& c, std::ostream* os) { *os << c.name; }

class StartRefusal : public testing::TestWithParam<StartCase> {};

TEST_P(StartRefusal, SaysOneLineAndChangesNothing) {
    const StartCase& c = GetParam();
    if (c.needs_root && geteuid() != 0) GTEST_SKIP() << "needs root";
    char tmpl[] = "/tmp/velkor-start-XXXXXX";
    const std::string dir = mkdtemp(tmpl);
    std::filesystem::create_directory(dir + "/bin");
    std::filesystem::copy_file(VELKOR_BINARY, dir + "/bin/velkor");
    std::string cd = "cd " + shell_quote(dir) + " && ";
    ASSERT_EQ(run_shell(cd + c.setup).status, 0) << c.setup;
    // Bounded: a start that waits on a FIFO is cut off, and fails.
    ShellRun r = run_shell(cd + "unset DISPLAY WAYLAND_DISPLAY; timeout -k 2 10 bin/velkor " + c.run +
                           " </dev/null 2>&1 >/dev/null");
    std::string line = std::string("velkor: ") + c.line + "\n";
    for (size_t at; (at = line.find("DIR")) != std::string::npos;) line.replace(at, 3, dir);
    EXPECT_EQ(r.status, 2);
    EXPECT_EQ(r.out, line);
    EXPECT_EQ(run_shell(cd + c.after).status, 0) << c.after;
    std::error_code ec;
    std::filesystem::remove_all(dir, ec);
}

#define KEEP_TRACE "seq 100000 > keep.vcd && cp keep.vcd keep.orig"
const char* const keep = KEEP_TRACE;
// Another run's hold on keep.vcd, as velkor takes it (an open-file-description
// lock on byte 0), for 20 seconds, in the background; there within 5.
#define HOLD_KEEP_TRACE                                                                                     \
    "(python3 -c \"import fcntl, os, struct, time; fd = os.open('keep.vcd', os.O_WRONLY); "                 \
    "fcntl.fcntl(fd, 37, struct.pack('hhqqi4x', fcntl.F_WRLCK, 0, 0, 1, 0)); open('held', 'w').close(); " \
    "time.sleep(20)\" >/dev/null 2>&1 &) && for i in $(seq 100); do test -e held && break; sleep 0.05; "  \
    "done; test -e held"
const char* const kept = "cmp keep.vcd keep.orig && ! test -e new.csv";
// A short tone in t.wav, for the rows that need the formats module.
#define TONE "sox -n -r 8000 -c 1 t.wav synth 0.1 sine 50"
const char* const no_terminal = "standard input and output must be a terminal (see --help)";

INSTANTIATE_TEST_SUITE_P(
    Start, StartRefusal,
    testing::Values(
        // FIFOs: a recording or a module must be a regular file; a trace or
        // a log needs its reader there already.
        StartCase{"RecordingFifoWithNoWriter", "mkfifo r.fifo", "--signal file=r.fifo",
                  "r.fifo: not a regular file (a recording is read from a file)"},
        StartCase{"RecordingFifoWhoseWriterNeverWrites", "mkfifo r.fifo", "--signal file=r.fifo 3<>r.fifo",
                  "r.fifo: not a regular file (a recording is read from a file)"},
        StartCase{"WireTraceFifoWithNoReader", "mkfifo t.fifo", "--wire-trace t.fifo",
                  "cannot create the wire trace t.fifo: a FIFO with no reader (start the reader first)"},
        StartCase{"DvmLogFifoWithNoReader", "mkfifo l.fifo", "--dvm-log l.fifo",
                  "--dvm-log l.fifo: a FIFO with no reader (start the reader first)"},
        StartCase{"FormatsModuleFifo", "mkfifo bin/velkor-formats.so && " TONE, "--signal file=t.wav",
                  "t.wav: cannot load the formats module DIR/bin/velkor-formats.so: not a regular file"},
        StartCase{"WindowModuleFifo", "mkfifo bin/velkor-window.so", "--display window",
                  "cannot load the window module DIR/bin/velkor-window.so: not a regular file"},
        // A module that a run's options need, missing: said at start.
        // Frames are saved and recorded with no module at all.
        StartCase{"SaveAndRecordWithoutTheFormatsModule", "mkdir r", "--save . --record r", no_terminal},
        StartCase{"AudioWithoutTheFormatsModule", "printf 'RIFF' > t.wav", "--signal file=t.wav",
                  "t.wav: cannot find the formats module velkor-formats.so beside DIR/bin/velkor or in "
                  "DIR/lib/velkor"},
        // A session is read with no module at all.
        StartCase{"SessionWithoutTheFormatsModule",
                  "sigrok-cli -d demo:analog_channels=1:logic_channels=0 --samples 100 -o s.sr", "--signal file=s.sr",
                  no_terminal},
        StartCase{"WindowWithoutItsModule", "true", "--display window",
                  "cannot find the window module velkor-window.so beside DIR/bin/velkor or in DIR/lib/velkor"},
        // A module that others may write is not loaded; one in its owner's
        // own group is (the run then goes on to want a terminal).
        StartCase{"FormatsModuleAnyoneMayWrite", "cp " VELKOR_FORMATS_MODULE " bin/ && chmod 0646 bin/*.so && " TONE,
                  "--signal file=t.wav",
                  "t.wav: cannot load the formats module DIR/bin/velkor-formats.so: anyone may write it (mode 0646)"},
        StartCase{"WindowModuleInAFolderAnyoneMayWrite", "cp " VELKOR_WINDOW_MODULE " bin/ && chmod 0777 bin",
                  "--display window",
                  "cannot load the window module DIR/bin/velkor-window.so: its folder DIR/bin: anyone may write it "
                  "(mode 0777)"},
        StartCase{"FormatsModuleInAFolderOfAWiderGroup",
                  "cp " VELKOR_FORMATS_MODULE " bin/ && chgrp users bin && chmod 0775 bin && " TONE,
                  "--signal file=t.wav",
                  "t.wav: cannot load the formats module DIR/bin/velkor-formats.so: its folder DIR/bin: its group "
                  "users may write it (mode 0775)",
                  "true", true},
        StartCase{"FormatsModuleInItsOwnersGroupLoads",
                  "cp " VELKOR_FORMATS_MODULE " bin/ && chgrp $(id -g) bin/*.so && chmod 0664 bin/*.so && " TONE,
                  "--signal file=t.wav", no_terminal},
        // A module is trusted as far up as the root: each folder and the
        // file root's or the user's, none that others may write but a sticky
        // folder (a build under /tmp), and a link's folder as well as its
        // target's. 54321 stands for another user.
        StartCase{"FormatsModuleOfAnotherUser",
                  "cp " VELKOR_FORMATS_MODULE " bin/ && chown 54321 bin/velkor-formats.so && " TONE,
                  "--signal file=t.wav",
                  "t.wav: cannot load the formats module DIR/bin/velkor-formats.so: another user owns it (uid 54321)",
                  "true", true},
        StartCase{"WindowModuleInAFolderOfAnotherUser", "cp " VELKOR_WINDOW_MODULE " bin/ && chown 54321 bin",
                  "--display window",
                  "cannot load the window module DIR/bin/velkor-window.so: its folder DIR/bin: another user owns it "
                  "(uid 54321)",
                  "true", true},
        StartCase{"FormatsModuleUnderAFolderAnyoneMayWrite", "cp " VELKOR_FORMATS_MODULE " bin/ && chmod 0777 . && " TONE,
                  "--signal file=t.wav",
                  "t.wav: cannot load the formats module DIR/bin/velkor-formats.so: its folder DIR: anyone may write it "
                  "(mode 0777)"},
        StartCase{"FormatsModuleUnderAFolderOfAWiderGroup",
                  "cp " VELKOR_FORMATS_MODULE " bin/ && chgrp users . && chmod 0770 . && " TONE, "--signal file=t.wav",
                  "t.wav: cannot load the formats module DIR/bin/velkor-formats.so: its folder DIR: its group users may "
                  "write it (mode 0770)",
                  "true", true},
        StartCase{"FormatsModuleUnderAStickyFolderLoads", "cp " VELKOR_FORMATS_MODULE " bin/ && chmod 1777 . && " TONE,
                  "--signal file=t.wav", no_terminal},
        StartCase{"FormatsModuleThatAnyoneMayWriteInAStickyFolder",
                  "cp " VELKOR_FORMATS_MODULE " bin/ && chmod 1777 bin && chmod 0666 bin/*.so && " TONE,
                  "--signal file=t.wav",
                  "t.wav: cannot load the formats module DIR/bin/velkor-formats.so: anyone may write it (mode 0666)"},
        StartCase{"FormatsModuleLinkedFromAFolderOfAnotherUser",
                  "mkdir other && cp " VELKOR_FORMATS_MODULE " other/ && chown -R 54321 other && "
                  "ln -s ../other/velkor-formats.so bin/ && " TONE,
                  "--signal file=t.wav",
                  "t.wav: cannot load the formats module DIR/bin/velkor-formats.so: its folder DIR/other: another user "
                  "owns it (uid 54321)",
                  "true", true},
        StartCase{"FormatsModuleLinkedFromAFolderAnyoneMayWrite",
                  "mkdir other && cp " VELKOR_FORMATS_MODULE " other/ && chmod 0777 other && "
                  "ln -s ../other/velkor-formats.so bin/ && " TONE,
                  "--signal file=t.wav",
                  "t.wav: cannot load the formats module DIR/bin/velkor-formats.so: its folder DIR/other: anyone may "
                  "write it (mode 0777)"},
        StartCase{"FormatsModuleLinkedFromATrustedFolderLoads",
                  "mkdir lib && cp " VELKOR_FORMATS_MODULE " lib/ && ln -s ../lib/velkor-formats.so bin/ && " TONE,
                  "--signal file=t.wav", no_terminal},
        StartCase{"FormatsModuleLinkInAFolderAnyoneMayWrite",
                  "mkdir lib && cp " VELKOR_FORMATS_MODULE " lib/ && ln -s ../lib/velkor-formats.so bin/ && "
                  "chmod 0777 bin && " TONE,
                  "--signal file=t.wav",
                  "t.wav: cannot load the formats module DIR/bin/velkor-formats.so: its folder DIR/bin: anyone may "
                  "write it (mode 0777)"},
        // A run refused at start has created, cut or written nothing.
        StartCase{"NoDisplayLeavesTheTraceAndTheLog", KEEP_TRACE " && cp " VELKOR_WINDOW_MODULE " bin/",
                  "--display window --wire-trace keep.vcd --dvm-log new.csv",
                  "--display window needs a graphical display, and neither DISPLAY nor WAYLAND_DISPLAY is set",
                  kept},
        StartCase{"NoTerminalLeavesTheTraceAndTheLog", keep, "--wire-trace keep.vcd --dvm-log new.csv", no_terminal,
                  kept},
        StartCase{"ALogWithNoReaderLeavesTheTrace", "mkfifo l.fifo && seq 100000 > keep.vcd && cp keep.vcd keep.orig",
                  "--wire-trace keep.vcd --dvm-log l.fifo",
                  "--dvm-log l.fifo: a FIFO with no reader (start the reader first)", "cmp keep.vcd keep.orig"},
        StartCase{"NoTerminalMakesNoSaveOrRecordFolder", "cp " VELKOR_FORMATS_MODULE " bin/",
                  "--save new-save --record new-record", no_terminal, "! test -e new-save && ! test -e new-record"},
        StartCase{"ATraceAnotherRunHoldsMakesNoSaveFolder",
                  "cp " VELKOR_FORMATS_MODULE " bin/ && " KEEP_TRACE " && " HOLD_KEEP_TRACE,
                  "--wire-trace keep.vcd --save new-save",
                  "the wire trace keep.vcd is in use by another run of velkor",
                  "cmp keep.vcd keep.orig && ! test -e new-save"},
        // Paths written with a trailing slash: a folder's name, refused for
        // a file and checked as a folder where one is wanted.
        StartCase{"RecordingAFoldersName", "mkdir d", "--signal file=d/", "d/: Is a directory"},
        StartCase{"SaveFolderAFile", "touch f", "--save f/", "--save f/: Not a directory", "test -f f"},
        StartCase{"RecordFolderWithNoParent", "true", "--record nope/x/", "--record nope/x/: nope: No such file or directory",
                  "! test -e nope"},
        StartCase{"ASaveFolderMissingLeavesTheTraceAndTheLog", keep,
                  "--wire-trace keep.vcd --dvm-log new.csv --save no/where",
                  "--save no/where: no: No such file or directory", kept}),
    [](const auto& i) { return std::string(i.param.name); });

// The voltmeter log and a recording with standard error closed: velkor's
// own lines (the recording's note at the end) go nowhere, never into the
// log that would otherwise have taken descriptor 2.
TEST(StartEndToEnd, ClosedStandardErrorNeverLandsInTheLog) {
    Tmux t("--signal sine,freq=50 --dvm-log v.csv --record rec --record-max 1", 100, 30, "278\n", "mkdir rec",
           "sh -c 'exec \"$0\" \"$@\" 2>&-'");
    ASSERT_TRUE(t.wait_for("F1  - DVM mode")) << t.text();
    t.keys("F1");
    ASSERT_TRUE(t.wait_for("n 3  min")) << t.text();
    t.keys("Escape");
    ASSERT_TRUE(t.wait_for("F1  - DVM mode")) << t.text();
    t.keys("F7");
    ASSERT_TRUE(t.wait_for("recording stopped")) << t.text();
    t.keys("x");
    ASSERT_TRUE(t.wait_for("F1  - DVM mode")) << t.text();
    t.keys("F10");
    EXPECT_EQ(t.wait_exit(), 0);
    std::string log = slurp(t.dir() + "/v.csv");
    EXPECT_EQ(log.rfind("time,elapsed_s,range_v,code,volts\n", 0), 0u) << log;
    EXPECT_EQ(log.find("velkor"), std::string::npos) << log;
    EXPECT_TRUE(std::filesystem::exists(t.dir() + "/rec/scope-0001.png"));
}

}  // namespace
}  // namespace velkor::test
