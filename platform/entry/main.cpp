// The process entry: reads the options, wires the PC (presenter, port, wire
// trace), then hands over to the program. Every way out goes through one
// orderly exit that restores the terminal and completes the wire trace.
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <cstdlib>
#include <memory>
#include <optional>
#include <string>

#include "entry/lazyformats.h"
#include "entry/options.h"
#include "entry/presets.h"
#include "entry/outputcheck.h"
#include "entry/inspect.h"
#include "entry/signals.h"
#include "entry/stdfds.h"
#include "entry/version.h"
#include "entry/windowmodule.h"
#include "headless/nodisplay.h"
#include "keyboard/keyscript.h"
#include "pc.h"
#include "platform.h"
#include "port/hw/hwport.h"
#include "port/lpt.h"
#include "port/nounit.h"
#include "port/sim/simfactory.h"
#include "port/wiretrace.h"
#include "presenter.h"
#include "remote/listenaddr.h"
#include "remote/metricsserver.h"
#include "remote/scpiserver.h"
#include "services/run/breachreport.h"
#include "services/outputs/dvmwatch.h"
#include "services/outputs/isotime.h"
#include "services/outputs/linelog.h"
#include "services/outputs/record.h"
#include "services/run/printable.h"
#include "services/run/run.h"
#include "services/run/snapshot.h"
#include "services/outputs/saveframe.h"
#include "stopsignal.h"
#include "term/terminal.h"

namespace {

using namespace velkor::plat;

// Everything main() wires lives here, so the exit path can reach it.
struct Wiring {
    Pc pc;
    Run run;
    // Before the servers that read it, so that it outlives them.
    std::unique_ptr<SnapshotBoard> board;
    std::unique_ptr<MetricsServer> metrics;
    std::unique_ptr<ScpiServer> scpi;
    std::unique_ptr<PortDevice> device;
    std::unique_ptr<Lpt> port;
    std::unique_ptr<WireTrace> trace;
    std::unique_ptr<Recorder> recorder;
    std::unique_ptr<LineLog> dvm_log;
    std::unique_ptr<KeyScript> script;
    std::unique_ptr<Presenter> presenter;
    NoDisplayPresenter* no_display = nullptr;  // the presenter, when it tells as it goes
    bool stamped = false;                      // with no display: every line says its time
    bool done = false;

    void say(const std::string& line) const {
        std::string time = stamped ? iso_time_now() + " " : "";
        std::fprintf(stderr, "%svelkor: %s\n", time.c_str(), printable(line).c_str());
    }

    // Gives the terminal back, completes the trace, then says what was lost
    // where it can be read.
    void finish() {
        if (done) return;
        done = true;
        if (metrics) metrics->stop();  // no scrape reads the run while it ends
        // The SCPI clients' sockets close too: nothing of theirs waits on the end.
        pc.feed = nullptr;
        scpi.reset();
        if (presenter) {
            presenter->finish();
            for (const std::string& line : presenter->cut()) run.report.tell_at_end(line);
        }
        if (trace) trace->close();
        dvm_sync(run);
        if (device && !device->still_wrong().empty()) run.report.tell_at_end(device->still_wrong());
        if (no_display) {
            no_display->tell(pc, run);  // the losses and notes were told as they happened
            for (const std::string& line : run.report.end_only()) say(line);
            return;
        }
        for (const std::string& line : run.report.end_lines()) std::fprintf(stderr, "velkor: %s\n", line.c_str());
    }
};

Wiring wiring;

[[noreturn]] void fail(const std::string& line) {
    wiring.say(line);
    std::exit(2);
}

// A bad option: one line, and where to read more.
[[noreturn]] void refuse_option(const std::string& line) {
    wiring.say(line);
    std::fputs("Try 'velkor --help' for more information.\n", stderr);
    std::exit(2);
}

// --help, --help-options, --version and --list-ports answer and end at once.
// An answer that could not be written whole (a full disk, a file beyond the
// shell's size limit) is a failure, said on standard error.
std::optional<int> answered_at_once(const Options& o) {
    if (!o.help && !o.help_options && !o.version && !o.list_ports) return std::nullopt;
    std::signal(SIGXFSZ, SIG_IGN);  // so that such a write fails with EFBIG
    int status = 0;
    // A long answer is written out while it is put, so the reason is the
    // first failed write's, kept before anything else can set errno.
    errno = 0;
    if (o.help) std::fputs(usage_text().c_str(), stdout);
    else if (o.help_options) std::fputs(option_list().c_str(), stdout);
    else if (o.version) print_version(stdout);
    else status = list_ports(stdout);
    int err = std::ferror(stdout) ? errno : 0;
    if (std::fflush(stdout) != 0 && !err) err = errno;
    if (std::ferror(stdout)) {
        if (!err) err = EIO;
        wiring.say(std::string("cannot write the answer to standard output: ") + std::strerror(err));
        return 1;
    }
    return status;
}

// The unit on the port, and the clock it keeps.
void wire_unit(const Options& o) {
    Pc& pc = wiring.pc;
    Run& run = wiring.run;
    std::string error;
    switch (o.unit) {
    case UnitKind::Sim: {
        auto unit = make_sim_unit(o.signal, o.range,
                                  ReplayIo(lazy_formats(), {.reports = &run.report, .keep_pace = true}), error);
        if (unit) report_breaches(run, unit->referee());
        wiring.device = std::move(unit);
        break;
    }
    case UnitKind::None: wiring.device = std::make_unique<NoUnit>(); break;
    case UnitKind::Hw:
        wiring.device = make_hw_port(o.raw_io, error);
        if (wiring.device && !error.empty()) wiring.say(error);  // no port to use: the run goes on, the unit silent
        break;
    }
    // A stop that came while a recording was read (a read it cut short is
    // no fault of the file's) ends the run as any stop does.
    poll_stop();
    if (!wiring.device) fail(error);
    pc.clock = Clock(o.unit == UnitKind::Hw ? Clock::Mode::Real : Clock::Mode::Paced);
    wiring.port = std::make_unique<Lpt>(*wiring.device);
    pc.port = wiring.port.get();
}

// The snapshot the servers read, made for the first one asked for, once the
// unit is wired: from then on the run publishes what it sees.
SnapshotBoard& board_for_servers(const Options& o) {
    if (wiring.board) return *wiring.board;
    wiring.board = std::make_unique<SnapshotBoard>();
    RunSnapshot& d = wiring.board->draft();
    d.start_unix_s = unix_now();
    d.version = VELKOR_VERSION;
    d.unit = o.unit == UnitKind::Sim ? "sim" : o.unit == UnitKind::Hw ? "hw" : "none";
    if (wiring.pc.port) d.unit_name = wiring.pc.port->name();
    wiring.board->publish();
    wiring.run.board = wiring.board.get();
    return *wiring.board;
}

// Every output's place looked at, nothing on disk changed yet: the folders,
// logs and traces are created or cut only once every check has passed.
void check_outputs(const Options& o, HeldOutputs& held) {
    Run& run = wiring.run;
    std::string error;
    if (o.save_dir) {
        if (!check_save_dir(*o.save_dir, error)) fail(error);
        run.outputs.save_dir = *o.save_dir;
    }
    if (o.record_dir) {
        if (!check_save_dir(*o.record_dir, error, "--record")) fail(error);
        wiring.recorder = std::make_unique<Recorder>(*o.record_dir, o.record_max, lazy_formats());
        run.outputs.recorder = wiring.recorder.get();
    }
    if (o.dvm_log) {
        const std::string& path = *o.dvm_log;
        auto verdict = held.check(path, error);
        if (verdict == HeldOutputs::Verdict::InUse) fail("--dvm-log " + path + ": in use by " + error);
        if (verdict == HeldOutputs::Verdict::Refused) fail("--dvm-log " + path + ": " + error);
    }
    if (o.wire_trace) {
        const std::string& path = o.wire_trace->path;
        auto verdict = held.check(path, error);
        if (verdict == HeldOutputs::Verdict::InUse) fail("the wire trace " + path + " is in use by " + error);
        if (verdict == HeldOutputs::Verdict::Refused) fail("cannot create the wire trace " + path + ": " + error);
    }
}

// The servers asked for, listening before the screen is taken, so that a
// port in use ends the run at once and the line that says where each listens
// is read before the screen covers it.
void wire_servers(const Options& o) {
    std::string error;
    if (o.metrics) {
        int fd = open_listener(*o.metrics, error);
        if (fd < 0) fail("--metrics " + error);
        wiring.say(listening_line("metrics", fd));
        wiring.metrics = MetricsServer::start(fd, board_for_servers(o), error);
        if (!wiring.metrics) fail(error);
    }
    if (o.scpi) {
        int fd = open_listener(*o.scpi, error);
        if (fd < 0) fail("--scpi " + error);
        wiring.say(listening_line("scpi", fd));
        wiring.scpi = std::make_unique<ScpiServer>(fd, board_for_servers(o));
        wiring.pc.feed = &wiring.scpi->typist();
    }
}

// What shows the PC, and the keys typed for the person.
void wire_presenter(const Options& o) {
    std::string error;
    switch (o.display) {
    case Display::Terminal: wiring.presenter = make_terminal_presenter(error); break;
    case Display::Window: wiring.presenter = load_window_presenter(error); break;
    case Display::None: {
        auto none = std::make_unique<NoDisplayPresenter>(o.verbose);
        wiring.no_display = none.get();
        wiring.presenter = std::move(none);
        break;
    }
    }
    if (!wiring.presenter) fail(error);
    wiring.run.presenter = wiring.presenter.get();
    if (KeySteps steps = start_keys(o); !steps.empty()) {
        wiring.script = std::make_unique<KeyScript>(std::move(steps));
        wiring.pc.script = wiring.script.get();
    }
}

// Every check has passed: the folders, files and FIFOs are made or opened
// now. What fails from here gives the terminal back before it says so.
void open_outputs(const Options& o) {
    Run& run = wiring.run;
    std::string error;
    auto refuse = [](const std::string& line) {
        wiring.finish();
        fail(line);
    };
    if (o.save_dir && !make_save_dir(*o.save_dir, error)) refuse(error);
    if (o.record_dir && !make_save_dir(*o.record_dir, error, "--record")) refuse(error);
    if (o.dvm_log) {
        wiring.dvm_log = std::make_unique<LineLog>();
        if (!wiring.dvm_log->open(*o.dvm_log, dvm_log_header, error, LineLog::Share::ThisRunOnly))
            refuse("--dvm-log " + error);
        run.outputs.dvm_log = wiring.dvm_log.get();
    }
    if (o.wire_trace) {
        wiring.trace = open_wire_trace(o.wire_trace->path, error, &run.report, o.wire_trace->max_bytes);
        if (!wiring.trace) refuse(error);
        wiring.pc.tap = wiring.trace.get();
    }
}

}  // namespace

int main(int argc, char** argv) {
    make_standard_fds_valid();
    std::string error;
    bool misuse = true;
    auto options = parse_options(argc, argv, error, &misuse);
    if (!options && misuse) refuse_option(error);
    if (!options) fail(error);
    if (auto status = answered_at_once(*options)) return *status;
    wiring.stamped = options->display == Display::None;

    // Before anything is written: a write the system answers with a signal
    // fails like any other, and a crash puts back what the terminal was when
    // we started.
    install_signal_handlers(options->display == Display::Terminal && !options->inspect ? STDOUT_FILENO : -1);
    if (options->inspect) return inspect_recording(lazy_formats(), *options->inspect, stdout, stderr);
    // Installed first: what goes wrong from here on is said on its status line.
    install(&wiring.pc);
    install(&wiring.run);
    wiring.run.outputs.formats = &lazy_formats();
    wire_unit(*options);
    HeldOutputs held;
    check_outputs(*options, held);
    wire_servers(*options);
    wire_presenter(*options);
    open_outputs(*options);
    held.release();

    wiring.run.on_exit = [](int status) {
        wiring.finish();  // the trace's last write or the log's sync may still fail
        std::exit(wiring.run.report.final_status(status));
    };
    std::atexit([] { wiring.finish(); });

    velkor::main();
    velkor::exit(0);
}
