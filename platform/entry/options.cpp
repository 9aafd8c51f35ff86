#include "entry/options.h"

#include <string_view>

#include "port/sim/signalparse.h"
#include "port/wiretrace.h"

namespace velkor::plat {

const char* const usage =
    "usage: velkor [options]\n"
    "  PC oscilloscope and voltmeter for the MORLESK VELKOR acquisition unit.\n"
    "\n"
    "  --unit sim|none|hw     the unit on the port: simulated (default), nothing\n"
    "                         plugged in, or the real unit on the parallel port\n"
    "  --signal KIND[,freq=HZ][,amp=V][,offset=V][,noise=V]\n"
    "                         the simulated unit's input; KIND is sine, square,\n"
    "                         triangle, sawtooth, dc or noise\n"
    "  --signal file=PATH[,loop=0|1][,amp=V][,offset=V]\n"
    "                         the simulated unit's input replays a recording: a\n"
    "                         scope-NNNN.csv of --save, a sigrok session (.sr) or\n"
    "                         an audio file (WAV, FLAC, OGG; full scale is amp volts)\n"
    "  --range 12|6|2.4       the simulated unit's range switch, volts full scale\n"
    "  --wire-trace FILE[,max=SIZE]\n"
    "                         record every port access as a VCD file, stopping at\n"
    "                         SIZE bytes (K, M or G; default 256M)\n"
    "  --save DIR             save each oscilloscope frame as PNG, CSV and sigrok\n"
    "                         session in DIR, with its measurements\n"
    "  --record DIR           keep every oscilloscope pass in DIR, as --save does\n"
    "  --record-max N         stop recording after N frames (default 1000)\n"
    "  --dvm-log FILE         append every voltmeter reading to FILE as CSV\n"
    "  --list-ports           list the parallel ports found, then exit\n"
    "  --raw-io               also allow ports reached through /dev/port or raw I/O\n"
    "  --display terminal|window\n"
    "                         show the PC's screen in the terminal (default) or a window\n"
    "  --help                 this text\n"
    "  --version              the version\n";

std::optional<Options> parse_options(int argc, const char* const* argv, std::string& error) {
    Options o;
    std::string record_max;
    for (int i = 1; i < argc; ++i) {
        std::string_view a = argv[i];
        std::string value;
        bool has_value = false;
        if (a.starts_with("--")) {
            if (auto eq = a.find('='); eq != std::string_view::npos) {
                value = std::string(a.substr(eq + 1));
                a = a.substr(0, eq);
                has_value = true;
            }
        }
        auto take = [&](std::string& into) {
            if (!has_value) {
                if (i + 1 >= argc) {
                    error = "option " + std::string(a) + " needs a value";
                    return false;
                }
                value = argv[++i];
            }
            // An empty value would quietly mean "not given".
            if (value.empty()) {
                error = "option " + std::string(a) + " needs a value";
                return false;
            }
            into = value;
            return true;
        };
        auto flag = [&](bool& into) {
            if (has_value) {
                error = "option " + std::string(a) + " takes no value";
                return false;
            }
            into = true;
            return true;
        };
        bool ok;
        if (a == "--help" || a == "-h") ok = flag(o.help);
        else if (a == "--version") ok = flag(o.version);
        else if (a == "--list-ports") ok = flag(o.list_ports);
        else if (a == "--raw-io") ok = flag(o.raw_io);
        else if (a == "--unit") ok = take(o.unit);
        else if (a == "--signal") ok = take(o.signal);
        else if (a == "--range") ok = take(o.range);
        else if (a == "--wire-trace") ok = take(o.wire_trace);
        else if (a == "--save") ok = take(o.save_dir);
        else if (a == "--record") ok = take(o.record_dir);
        else if (a == "--record-max") ok = take(record_max);
        else if (a == "--dvm-log") ok = take(o.dvm_log);
        else if (a == "--display") ok = take(o.display);
        else {
            error = "unknown option: " + std::string(argv[i]);
            return std::nullopt;
        }
        if (!ok) return std::nullopt;
    }
    if (o.unit != "sim" && o.unit != "none" && o.unit != "hw") {
        error = "bad value for --unit: " + o.unit + " (sim, none or hw)";
        return std::nullopt;
    }
    if (o.display != "terminal" && o.display != "window") {
        error = "bad value for --display: " + o.display + " (terminal or window)";
        return std::nullopt;
    }
    if (!record_max.empty()) {
        bool digits = record_max.size() <= 9 && record_max.find_first_not_of("0123456789") == std::string::npos;
        o.record_max = digits ? std::stol(record_max) : 0;
        if (o.record_max < 1) {
            error = "bad value for --record-max: " + record_max + " (a whole number of frames, 1 or more)";
            return std::nullopt;
        }
    }
    if (!parse_range(o.range, error)) return std::nullopt;
    // A recording's keys here; its file only when the simulated unit reads it.
    if (is_replay(o.signal) ? !parse_replay(o.signal, error) : !parse_signal(o.signal, error)) return std::nullopt;
    if (!o.wire_trace.empty() && !parse_wire_trace(o.wire_trace, o.wire_trace, o.wire_trace_max, error))
        return std::nullopt;
    return o;
}

}  // namespace velkor::plat
