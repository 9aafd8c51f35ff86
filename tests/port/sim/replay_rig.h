// Recordings made by tools nobody here wrote (sox, sigrok-cli), replayed by
// the simulated unit into the program's own screens, and read back both
// ways: by those tools and from what velkor saved.
#pragma once

#include <sys/wait.h>

#include <cmath>
#include <cstdio>
#include <optional>
#include <string>
#include <vector>

#include "port/sim/simfactory.h"
#include "screens/scope_rig.h"
#include "support/pngread.h"
#include "support/shell.h"

namespace velkor::test {

using Shell = ShellRun;

// Runs a command line under sh, stdin from /dev/null; stdout and stderr together.
inline Shell sh(const std::string& cmd) { return run_shell("(" + cmd + ") </dev/null 2>&1"); }

inline std::string shq(const std::string& s) { return shell_quote(s); }

struct FrameRow {
    int col;
    long t;
    int code;
    double volts;
};

// A saved scope-NNNN.csv; empty if it is not one.
inline std::vector<FrameRow> frame_rows(const std::string& path) {
    auto lines = read_lines(path);
    std::vector<FrameRow> rows;
    if (lines.empty() || lines[0] != "column,time_us,code,volts") return rows;
    for (size_t k = 1; k < lines.size(); ++k) {
        FrameRow r;
        if (std::sscanf(lines[k].c_str(), "%d,%ld,%d,%lf", &r.col, &r.t, &r.code, &r.volts) == 4) rows.push_back(r);
    }
    return rows;
}

// A free-running frame (CONTINOUS, the default settings) of the simulated
// unit, saved into dir as the program saves it on leaving the screen after
// its second pass.
struct Frame {
    std::vector<FrameRow> rows;
    uint64_t armed_at = 0;  // the arming of the capture shown
    uint32_t period_us = 0;
    // Column x holds sample x + 1 of that capture.
    uint64_t instant(int x) const { return armed_at + uint64_t(x + 1) * period_us; }
};

inline Frame scope_frame(std::shared_ptr<const plat::SignalSource> source, plat::RangeSwitch range,
                         const std::string& dir, uint64_t start_us = 0) {
    ScreenRig r;
    r.unit.set_source(std::move(source));
    r.unit.set_range(range);
    r.h.session.outputs.save_dir = dir;
    r.h.pc.clock.advance_to(start_us);
    r.key_after_pass(2);
    r.run_scope();
    Frame f;
    f.rows = frame_rows(dir + "/scope-0001.csv");
    f.armed_at = r.unit.armed_at_us();
    f.period_us = r.unit.sample_period_us();
    return f;
}

// The unit's input as --signal gives it; on an error the test fails and the
// unit sees 0 V.
inline std::shared_ptr<const plat::SignalSource> input(const std::string& signal) {
    std::string error;
    auto parsed = plat::parse_input(signal, error);
    auto s = parsed ? plat::make_signal_source(*parsed, plat::linked_formats(), error) : nullptr;
    if (s) return s;
    ADD_FAILURE() << signal << ": " << error;
    return std::make_shared<plat::Generator>(plat::SignalSpec{plat::Wave::Dc, 0, 0, 0, 0});
}

// The unit's input as --signal gives it, a recording streamed from its file
// through a window of this many samples (0: as the program chooses; a small
// one makes it read, move and wrap its window all the time), its losses and
// notes told to reports.
inline std::shared_ptr<const plat::SignalSource> streamed(const std::string& signal, uint64_t window,
                                                          plat::Reports* reports = nullptr) {
    std::string error;
    auto parsed = plat::parse_input(signal, error);
    const plat::ReplayIo io(plat::linked_formats(), {.reports = reports, .window = window});
    auto s = parsed ? plat::make_signal_source(*parsed, io, error) : nullptr;
    EXPECT_TRUE(s) << signal << ": " << error;
    return s;
}

// Samples as a referee printed them, at a rate in hertz, looped: the value
// at a time is on the straight line between the two samples around it.
struct Reference {
    std::vector<double> v;
    double rate_hz = 0;
    double at(double t_us) const {
        double pos = std::fmod(t_us * rate_hz / 1e6, double(v.size()));
        size_t i = size_t(pos);
        double frac = pos - double(i);
        return v[i] + frac * (v[(i + 1) % v.size()] - v[i]);
    }
};

// What `sigrok-cli -i PATH -O csv` prints of a one-channel session: comment
// lines, a line of units, then one value a line.
inline Reference sigrok_samples(const std::string& path, double rate_hz) {
    Shell s = sh("sigrok-cli -i " + shq(path) + " -O csv");
    Reference ref;
    ref.rate_hz = rate_hz;
    size_t at = 0;
    while (at < s.out.size()) {
        size_t nl = s.out.find('\n', at);
        std::string line = s.out.substr(at, nl - at);
        at = nl == std::string::npos ? s.out.size() : nl + 1;
        char* end = nullptr;
        double v = std::strtod(line.c_str(), &end);
        if (!line.empty() && line[0] != ';' && end && *end == '\0') ref.v.push_back(v);
    }
    return ref;
}

// sox's own reading of an audio file: the peak levels of its first channel
// from one time to another.
struct Peaks {
    double max = 0, min = 0;
};
inline std::optional<Peaks> sox_peaks(const std::string& path, uint64_t from_us, uint64_t to_us) {
    char window[64];
    std::snprintf(window, sizeof window, " trim %.6f %.6f", from_us / 1e6, (to_us - from_us) / 1e6);
    Shell s = sh("sox " + shq(path) + " -n remix 1" + window + " stat");
    Peaks p;
    size_t hi = s.out.find("Maximum amplitude:"), lo = s.out.find("Minimum amplitude:");
    if (s.status != 0 || hi == std::string::npos || lo == std::string::npos) return std::nullopt;
    p.max = std::strtod(s.out.c_str() + hi + 18, nullptr);
    p.min = std::strtod(s.out.c_str() + lo + 18, nullptr);
    return p;
}

}  // namespace velkor::test
