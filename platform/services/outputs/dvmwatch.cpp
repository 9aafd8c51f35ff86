#include "services/outputs/dvmwatch.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "pc.h"
#include "services/outputs/isotime.h"
#include "services/outputs/linelog.h"
#include "services/run/publish.h"
#include "services/run/run.h"
#include "services/outputs/outputs.h"

namespace velkor::plat {

const char* const dvm_log_header = "time,elapsed_s,range_v,code,volts\n";

namespace {

void log_reading(const Pc& pc, Run& run, double range, int code, double volts) {
    LineLog* log = run.outputs.dvm_log;
    if (!log || !log->is_open()) return;
    char line[128];
    // Elapsed time comes from the platform clock in microseconds: 2500000 after the session's
    // start prints as 2.500.
    std::snprintf(line, sizeof line, "%s,%.3f,%.2f,%d,%.3f\n", iso_time_now().c_str(),
                  double(pc.clock.now() - run.outputs.dvm.opened_us) / 1e6, range, code, volts);
    std::string error;
    if (log->append(line, error)) return;
    log->close();  // the first failure ends the log: one note, not one a reading
    run.report.lost_on_closing("dvm log: " + error);
}

void sync_log(Run& run) {
    LineLog* log = run.outputs.dvm_log;
    std::string error;
    if (log && log->is_open() && !log->sync(error)) {
        log->close();
        run.report.lost("dvm log: " + error);
    }
}

}  // namespace

void dvm_reading(const Pc& pc, Run& run, double range, int code, double volts) {
    Voltmeter& v = run.outputs.dvm;
    if (!v.open) {
        v = Voltmeter{true, v.cleared_us, v.cleared_us};
        v.min = v.max = volts;
    }
    ++v.n;
    v.min = std::min(v.min, volts);
    v.max = std::max(v.max, volts);
    v.sum += volts;
    run.status.readout = dvm_reading_text(code) + " | " + dvm_stats_text(v);
    log_reading(pc, run, range, code, volts);
    seen_reading(run, pc.clock.now(), range, code, volts);
}

void dvm_cleared(Pc& pc, Run& run) {
    Voltmeter& v = run.outputs.dvm;
    if (v.open) {
        v.open = false;
        run.status.readout.clear();
        seen_voltmeter_closed(run);
        sync_log(run);
        // Where no status line showed a lost log, say it before the menu.
        if (run.report.closing_pending()) {
            pc.text.clear();
            tell_closing_losses();
        }
    }
    v.cleared_us = pc.clock.now();
}

void dvm_sync(Run& run) { sync_log(run); }

// adcode clamps to 0..255, so an end code may hide a larger input: 2 V at 1 V full scale computes
// 383 and gives 255.
bool over_range(int code) { return code <= 0 || code >= 255; }

std::string dvm_reading_text(int code) {
    return "A/D " + std::to_string(code) + (over_range(code) ? " over range" : "");
}

std::string dvm_stats_text(const Voltmeter& v) {
    char s[128];
    // With no readings the mean is shown as 0 rather than dividing by zero.
    std::snprintf(s, sizeof s, "n %ld  min %.3f V  max %.3f V  mean %.3f V", v.n, v.min, v.max,
                  v.n ? v.sum / double(v.n) : 0.0);
    return s;
}

}  // namespace velkor::plat
