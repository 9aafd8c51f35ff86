// Every option of velkor, one row each. A new option is a new row: its name,
// its placeholder or its values, its help and how it fills Options.
#include <string_view>

#include "entry/options.h"
#include "port/sim/signalparse.h"
#include "port/wiretrace.h"
#include "wordlist.h"

namespace velkor::plat {
namespace {

template <class E>
struct Named {
    std::string_view name;
    E value;
};

constexpr Named<UnitKind> units[] = {{"sim", UnitKind::Sim}, {"none", UnitKind::None}, {"hw", UnitKind::Hw}};
constexpr Named<Display> displays[] = {{"terminal", Display::Terminal}, {"window", Display::Window}};

template <class Rows>
std::vector<std::string_view> names_of(const Rows& rows) {
    std::vector<std::string_view> names;
    for (const auto& row : rows) names.push_back(row.name);
    return names;
}

template <class E, size_t N>
bool pick(const Named<E> (&rows)[N], std::string_view option, const std::string& text, E& into,
          std::string& error) {
    for (const auto& row : rows) {
        if (row.name == text) {
            into = row.value;
            return true;
        }
    }
    error = "bad value for " + std::string(option) + ": " + text + " (" +
            or_list(rows, [](const Named<E>& r) { return r.name; }) + ")";
    return false;
}

// A directory or file an option names, taken as given.
bool path(std::optional<std::string>& into, const std::string& text) {
    into = text;
    return true;
}

std::vector<OptionRow> make_table() {
    const std::string kinds = or_list(wave_names, [](const WaveName& k) { return k.name; });
    const std::string trace_max = std::to_string(default_trace_max >> 20) + "M";
    const std::string record_max = std::to_string(Options{}.record_max);
    return {
        {.name = "--unit",
         .help = "the unit on the port: simulated (default), nothing plugged in, or the real unit on the "
                 "parallel port",
         .parse = [](Options& o, const std::string& v, std::string& e) { return pick(units, "--unit", v, o.unit, e); },
         .values = names_of(units)},
        {.name = "--signal",
         .value = "KIND[,freq=HZ][,amp=V][,offset=V][,noise=V]",
         .help = "the simulated unit's input; KIND is " + kinds,
         .parse =
             [](Options& o, const std::string& v, std::string& e) {
                 auto input = parse_input(v, e);
                 if (input) o.signal = std::move(*input);
                 return input.has_value();
             },
         .more = {{"file=PATH[,loop=0|1][,amp=V][,offset=V]",
                   "the simulated unit's input replays a recording: a scope-NNNN.csv of --save, a sigrok "
                   "session (.sr) or an audio file (WAV, FLAC, OGG; full scale is amp volts)"}}},
        {.name = "--range",
         .help = "the simulated unit's range switch, volts full scale",
         .parse =
             [](Options& o, const std::string& v, std::string& e) {
                 auto r = parse_range(v, e);
                 if (r) o.range = *r;
                 return r.has_value();
             },
         .values = names_of(range_names)},
        {.name = "--wire-trace",
         .value = "FILE[,max=SIZE]",
         .help = "record every port access as a VCD file, stopping at SIZE bytes (K, M or G; default " +
                 trace_max + ")",
         .parse =
             [](Options& o, const std::string& v, std::string& e) {
                 WireTraceSpec t;
                 if (!parse_wire_trace(v, t.path, t.max_bytes, e)) return false;
                 o.wire_trace = std::move(t);
                 return true;
             }},
        {.name = "--save",
         .value = "DIR",
         .help = "save each oscilloscope frame as PNG, CSV and sigrok session in DIR, with its measurements",
         .parse = [](Options& o, const std::string& v, std::string&) { return path(o.save_dir, v); }},
        {.name = "--record",
         .value = "DIR",
         .help = "keep every oscilloscope pass in DIR, as --save does",
         .parse = [](Options& o, const std::string& v, std::string&) { return path(o.record_dir, v); }},
        {.name = "--record-max",
         .value = "N",
         .help = "stop recording after N frames (default " + record_max + ")",
         .parse =
             [](Options& o, const std::string& v, std::string& e) {
                 bool digits = v.size() <= 9 && v.find_first_not_of("0123456789") == std::string::npos;
                 long n = digits ? std::stol(v) : 0;
                 if (n < 1) {
                     e = "bad value for --record-max: " + v + " (a whole number of frames, 1 or more)";
                     return false;
                 }
                 o.record_max = n;
                 return true;
             }},
        {.name = "--dvm-log",
         .value = "FILE",
         .help = "append every voltmeter reading to FILE as CSV",
         .parse = [](Options& o, const std::string& v, std::string&) { return path(o.dvm_log, v); }},
        {.name = "--list-ports",
         .help = "list the parallel ports found, then exit",
         .parse = [](Options& o, const std::string&, std::string&) { return o.list_ports = true; }},
        {.name = "--raw-io",
         .help = "also allow ports reached through /dev/port or raw I/O",
         .parse = [](Options& o, const std::string&, std::string&) { return o.raw_io = true; }},
        {.name = "--display",
         .help = "show the PC's screen in the terminal (default) or a window",
         .parse =
             [](Options& o, const std::string& v, std::string& e) {
                 return pick(displays, "--display", v, o.display, e);
             },
         .values = names_of(displays)},
        {.name = "--help",
         .help = "this text",
         .parse = [](Options& o, const std::string&, std::string&) { return o.help = true; },
         .alias = "-h"},
        {.name = "--version",
         .help = "the version",
         .parse = [](Options& o, const std::string&, std::string&) { return o.version = true; }},
        {.name = "--help-options",
         .help = "the options as a table, for the manual page and the shell's completion",
         .parse = [](Options& o, const std::string&, std::string&) { return o.help_options = true; },
         .hidden = true},
    };
}

}  // namespace

const std::vector<OptionRow>& option_table() {
    static const std::vector<OptionRow> table = make_table();
    return table;
}

}  // namespace velkor::plat
