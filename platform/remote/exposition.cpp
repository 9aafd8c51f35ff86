#include "remote/exposition.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdlib>
#include <string>

#include "platform.h"
#include "services/run/snapshot.h"

namespace velkor::plat {
namespace {

enum class Kind { Gauge, Counter, Info };

// A number as both formats write it, whatever the locale.
std::string number(double v) {
    if (std::isnan(v)) return "NaN";
    if (std::isinf(v)) return v > 0 ? "+Inf" : "-Inf";
    char s[32];
    auto [end, ec] = std::to_chars(s, s + sizeof s, v);
    return ec == std::errc() ? std::string(s, end) : "NaN";
}

std::string escaped(std::string_view value) {
    std::string out;
    for (char c : value) {
        if (c == '\\') out += "\\\\";
        else if (c == '"') out += "\\\"";
        else if (c == '\n') out += "\\n";
        else out += c;
    }
    return out;
}

class Writer {
public:
    explicit Writer(Exposition format) : om_(format == Exposition::OpenMetrics) {}

    // A family's header: name is the sample's name as the text format has
    // it (velkor_dvm_readings_total); unit its base unit, or empty.
    void family(std::string_view name, Kind kind, std::string_view unit, std::string_view help) {
        std::string fam(name);
        if (om_ && kind == Kind::Counter) fam.resize(fam.size() - 6);  // "_total" is the sample's, not the family's
        if (om_ && kind == Kind::Info) fam.resize(fam.size() - 5);     // "_info" likewise
        const char* type = kind == Kind::Counter ? "counter" : kind == Kind::Info && om_ ? "info" : "gauge";
        out_.append("# HELP ").append(fam).append(" ").append(help).append("\n");
        out_.append("# TYPE ").append(fam).append(" ").append(type).append("\n");
        if (om_ && !unit.empty()) out_.append("# UNIT ").append(fam).append(" ").append(unit).append("\n");
    }
    void sample(std::string_view name, double value, std::string_view labels = {}) {
        out_.append(name);
        if (!labels.empty()) out_.append("{").append(labels).append("}");
        out_.append(" ").append(number(value)).append("\n");
    }
    // A gauge of one sample.
    void gauge(std::string_view name, std::string_view unit, std::string_view help, double value) {
        family(name, Kind::Gauge, unit, help);
        sample(name, value);
    }
    void counter(std::string_view name, std::string_view help, double value) {
        family(name, Kind::Counter, "", help);
        sample(name, value);
    }
    std::string done() {
        if (om_) out_ += "# EOF\n";
        return std::move(out_);
    }

private:
    bool om_;
    std::string out_;
};

// The weight a media range of the Accept header gives: q, 1 when not given.
double weight(std::string_view range) {
    size_t at = range.find(";q=");
    if (at == std::string_view::npos) at = range.find("; q=");
    if (at == std::string_view::npos) return 1;
    std::string q(range.substr(range.find('=', at) + 1));
    return std::strtod(q.c_str(), nullptr);  // digits and a point: no locale reaches them
}

const char* screen_name(int screen) {
    switch (screen) {
    case SCREEN_MENU: return "menu";
    case SCREEN_DVM: return "dvm";
    case SCREEN_SCOPE: return "scope";
    case SCREEN_INFO: return "info";
    default: return "none";
    }
}

std::string port_text(uint16_t port) {
    if (!port) return "";
    char s[16];
    std::snprintf(s, sizeof s, "0x%x", unsigned(port));
    return s;
}

void run_metrics(Writer& w, const RunSnapshot& s) {
    w.family("velkor_info", Kind::Info, "", "The program's version, the unit it runs with and the port it talks to.");
    w.sample("velkor_info", 1,
             "version=\"" + escaped(s.version) + "\",unit=\"" + escaped(s.unit) + "\",port=\"" +
                 escaped(port_text(s.settings.port)) + "\"");
    w.gauge("velkor_start_time_seconds", "seconds", "When the run started, in seconds since 1970.", s.start_unix_s);
    w.gauge("velkor_unit_responding", "",
            "1 while the unit answers, 0 once the program found it not responding (and before its first answer).",
            s.unit_responding ? 1 : 0);
    w.family("velkor_screen", Kind::Gauge, "", "1 for the program's screen on view: menu, dvm, scope, info or none.");
    for (int screen : {0, int(SCREEN_MENU), int(SCREEN_DVM), int(SCREEN_SCOPE), int(SCREEN_INFO)})
        w.sample("velkor_screen", screen == s.screen ? 1 : 0, std::string("screen=\"") + screen_name(screen) + "\"");
    w.counter("velkor_frames_saved_total", "Frames of the oscilloscope saved by --save.",
              double(s.counts.frames_saved));
    w.counter("velkor_frames_recorded_total", "Passes of the oscilloscope kept by --record.",
              double(s.counts.frames_recorded));
    w.counter("velkor_losses_total", "Outputs that could not be written (each makes the run end with status 1).",
              double(s.counts.losses));
}

void dvm_metrics(Writer& w, const RunSnapshot& s) {
    const ReadingSeen& r = s.dvm;
    w.gauge("velkor_dvm_open", "", "1 while the voltmeter screen is up: its readings are fresh.", r.open ? 1 : 0);
    w.counter("velkor_dvm_readings_total", "Readings of the voltmeter in this run.", double(r.readings));
    if (!r.any) return;
    w.gauge("velkor_dvm_last_reading_timestamp_seconds", "seconds",
            "When the voltmeter's last reading was taken, in seconds since 1970.", r.seen_unix_s);
    if (!r.open) return;  // the last reading is not the voltage now
    w.gauge("velkor_dvm_volts", "volts", "The voltmeter's reading.", r.volts);
    w.gauge("velkor_dvm_code", "", "The A/D code of the voltmeter's reading, 0 to 255; 127 is 0 V.", r.code);
    w.gauge("velkor_dvm_over_range", "", "1 when the reading is at either end of the range: the input may be beyond.",
            r.over_range ? 1 : 0);
}

void scope_metrics(Writer& w, const RunSnapshot& s) {
    w.counter("velkor_scope_passes_total", "Traces the oscilloscope drew in this run.", double(s.counts.passes));
    if (!s.trace) return;
    const TraceSeen& t = *s.trace;
    w.gauge("velkor_scope_last_pass_timestamp_seconds", "seconds",
            "When the oscilloscope's last trace was drawn, in seconds since 1970.", t.seen_unix_s);
    if (s.screen != SCREEN_SCOPE) return;  // the screen has closed: its last trace is not the signal now
    const Measurements& m = t.measured;
    if (m.freq_hz)
        w.gauge("velkor_scope_frequency_hertz", "hertz",
                "The last trace's frequency, absent where the trace does not give one good to 1 %.", *m.freq_hz);
    w.gauge("velkor_scope_vpp_volts", "volts", "The last trace's peak-to-peak voltage.", m.vpp_v);
    w.gauge("velkor_scope_rms_volts", "volts", "The last trace's RMS voltage, its mean included.", m.rms_v);
    w.gauge("velkor_scope_mean_volts", "volts", "The last trace's mean voltage.", m.mean_v);
    w.gauge("velkor_scope_min_volts", "volts", "The last trace's lowest voltage.", m.min_v);
    w.gauge("velkor_scope_max_volts", "volts", "The last trace's highest voltage.", m.max_v);
}

void settings_metrics(Writer& w, const RunSnapshot& s) {
    const SettingsSeen& st = s.settings;
    if (st.range_v > 0)
        w.gauge("velkor_range_volts", "volts", "The full scale of the range the unit last answered: 12, 6 or 2.4 V.",
                st.range_v);
    if (st.period_us > 0)
        w.gauge("velkor_period_seconds", "seconds", "The acquisition period of the oscilloscope's last trace.",
                st.period_us / 1e6);
    if (!st.any) return;
    w.gauge("velkor_trigger_level_volts", "volts", "The trigger level as the oscilloscope last took it.",
            st.trigger_level_v);
    w.gauge("velkor_trigger_rising", "", "1 when the trigger fires on a rising slope, 0 on a falling one.",
            st.rising ? 1 : 0);
    w.family("velkor_mode", Kind::Gauge, "", "1 for the oscilloscope's mode as it last took it.");
    const char* modes[] = {"continous", "single", "norm"};
    for (int k = 0; k < 3; ++k) w.sample("velkor_mode", k == st.mode ? 1 : 0, std::string("mode=\"") + modes[k] + "\"");
}

}  // namespace

Exposition exposition_for(std::string_view accept) {
    double om = 0, text = 0;
    size_t start = 0;
    while (start <= accept.size()) {
        size_t end = accept.find(',', start);
        if (end == std::string_view::npos) end = accept.size();
        std::string_view range = accept.substr(start, end - start);
        while (!range.empty() && range.front() == ' ') range.remove_prefix(1);
        const double q = weight(range);
        if (range.starts_with("application/openmetrics-text")) om = std::max(om, q);
        else if (range.starts_with("text/plain") || range.starts_with("*/*")) text = std::max(text, q);
        start = end + 1;
    }
    return om > 0 && om >= text ? Exposition::OpenMetrics : Exposition::Text004;
}

const char* content_type(Exposition format) {
    return format == Exposition::OpenMetrics ? "application/openmetrics-text; version=1.0.0; charset=utf-8"
                                             : "text/plain; version=0.0.4; charset=utf-8";
}

std::string exposition(const RunSnapshot& s, Exposition format) {
    Writer w(format);
    run_metrics(w, s);
    dvm_metrics(w, s);
    scope_metrics(w, s);
    settings_metrics(w, s);
    return w.done();
}

}  // namespace velkor::plat
