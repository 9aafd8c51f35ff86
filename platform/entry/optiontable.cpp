// Every option of velkor, one row each. A new option is a new row: its name,
// its placeholder or its values, its help and how it fills Options.
#include <algorithm>
#include <cerrno>
#include <charconv>
#include <cmath>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string_view>

#include "entry/options.h"
#include "keyboard/keysfile.h"
#include "port/sim/signalparse.h"
#include "port/wiretrace.h"
#include "wordlist.h"

namespace velkor::plat {
namespace {

// Builds the one table that the parser and the help read, together with the functions that turn
// each option's text into a field of Options. Those functions return true once their field is
// filled, or false with a one-line error. For --unit, --display and --mode, pick accepts words
// from the same Named arrays that names_of lists, so the help and the parser cannot drift apart.
// option_table builds the rows on its first call and hands out that same vector from then on.
template <class E>
struct Named {
    std::string_view name;
    E value;
    bool also = false;  // another spelling, taken but not listed
};

// The order here is the order shown: the usage prints sim|none|hw from it.
constexpr Named<UnitKind> units[] = {{"sim", UnitKind::Sim}, {"none", UnitKind::None}, {"hw", UnitKind::Hw}};
constexpr Named<Display> displays[] = {
    {"terminal", Display::Terminal}, {"window", Display::Window}, {"none", Display::None}};
// The program's own spelling first, as the menu shows it; the English one
// taken too.
constexpr Named<ScopeMode> modes[] = {{"continous", ScopeMode::Continous},
                                      {"single", ScopeMode::Single},
                                      {"norm", ScopeMode::Norm},
                                      {"continuous", ScopeMode::Continous, true}};

// The names an option lists, in row order, without the extra spellings: modes gives continous,
// single and norm. The views point into the rows' own text, so that text must outlive the table.
template <class Rows>
std::vector<std::string_view> names_of(const Rows& rows) {
    std::vector<std::string_view> names;
    for (const auto& row : rows) {
        // Tested at compile time, so that rows of a type with no such member, which has nothing to
        // leave out, can be listed by the same function.
        if constexpr (requires { row.also; }) {
            if (row.also) continue;
        }
        names.push_back(row.name);
    }
    return names;
}

// Folds A to Z alone, whatever the locale. The sizes are compared first because std::equal reads
// as many characters of b as a has, and would run past a shorter b.
bool same_words(std::string_view a, std::string_view b) {
    auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? char(c - 'A' + 'a') : c; };
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [&](char x, char y) {
               return lower(x) == lower(y);
           });
}

// A word of the option's values, in any case (the menu writes NORM).
template <class E, size_t N>
bool pick(const Named<E> (&rows)[N], std::string_view option, const std::string& text, E& into, std::string& error) {
    // Unlisted spellings match here as well: continuous gives ScopeMode::Continous. When nothing
    // matches, into keeps what it held.
    for (const auto& row : rows) {
        if (same_words(row.name, text)) {
            into = row.value;
            return true;
        }
    }
    // The choices come from names_of, so the message offers the listed spellings and not the extra
    // ones.
    error = "bad value for " + std::string(option) + ": " + text + " (" +
            or_list(names_of(rows), [](std::string_view n) { return n; }) + ")";
    return false;
}

// A file an option writes or reads: a name that ends in / is a folder's.
bool names_a_file(std::string_view option, const std::string& text, std::string& error) {
    // Judged by the text alone, without a look at the disk: an existing folder named without its
    // final / passes here.
    if (!text.ends_with('/')) return true;
    error = std::string(option) + " " + text + ": a folder's name (it ends in /), not a file's";
    return false;
}

// A directory or file an option names, taken as given.
bool path(std::optional<std::string>& into, const std::string& text) {
    // Cannot fail, and returns true so that a row's parse can end with it. Empty text does not get
    // this far, as parse_options refuses it first.
    into = text;
    return true;
}

// The key names of a script, as --help lists them: "F1 to F10, Esc, ...".
std::string key_list() {
    std::string out = "F1 to F10";
    for (const KeyName& k : key_names) {
        // The opening words already cover the function keys, so a name made of F and a digit is
        // passed over; a name with F and a letter would still be listed.
        if (k.name.size() >= 2 && k.name[0] == 'F' && k.name[1] >= '0' && k.name[1] <= '9') continue;
        out.append(", ").append(k.name);
    }
    return out;
}

bool keys_file(Options& o, const std::string& path, std::string& error) {
    // This refusal leaves file_refused false, so a name ending in / counts as misuse of the
    // options.
    if (!names_a_file("--keys-file", path, error)) return false;
    // Given the same o.keys that --keys fills, so both options feed one script. On failure, how
    // the error begins decides what parse_options reports as misuse: the reader's wording for a
    // bad line must keep the prefix tested below.
    if (read_keys_file(path, o.keys, error)) return true;
    // A bad line is the user's script; anything else the system's or the file's.
    o.file_refused = !error.starts_with("bad --keys-file ");
    return false;
}

bool trigger(Options& o, const std::string& text, std::string& error) {
    // Set before any check, so that each plain return false below leaves the general message; the
    // paths that succeed clear it again.
    error = "bad value for --trigger: " + text + " (LEVEL[,+|-[,POS]]: volts, the slope, eighths 0 to 7)";
    TriggerPreset t;
    std::vector<std::string> parts;
    std::istringstream in(text);
    for (std::string part; std::getline(in, part, ',');) parts.push_back(part);
    // std::getline gives no empty last part, so "1," would otherwise pass as "1". An empty part in
    // the middle does arrive, and "1,,3" is refused further down for its slope.
    if (text.ends_with(',') || parts.empty() || parts.size() > 3) return false;
    // Used for checking alone; what is kept is the text.
    double level = 0;
    const std::string& l = parts[0];
    // from_chars takes a point in any locale, and no leading space or plus sign. With the fixed
    // format it stops at the e of 1e3, so the test that all of the text was read refuses
    // exponents; inf and nan do parse, and fall to the test for a finite value.
    auto [end, ec] = std::from_chars(l.data(), l.data() + l.size(), level, std::chars_format::fixed);
    // As the program keeps it: a float.
    if (l.empty() || ec != std::errc() || end != l.data() + l.size() || !std::isfinite(float(level))) return false;
    t.level = l;
    // A level alone keeps the defaults of TriggerPreset: rising slope, position 4.
    if (parts.size() == 1) {
        o.trigger = t;
        error.clear();
        return true;
    }
    if (parts[1] != "+" && parts[1] != "-") {
        // A position with no slope before it: in a decimal-comma locale 1,5
        // is one and a half, so it is never taken for the position 5.
        const std::string& p = parts[1];
        // For "1,5" the message offers both readings, "1,+,5" and "1.5". With three parts, as in
        // "1,5,3", or a second part that is not all digits, the general message stands.
        if (parts.size() == 2 && !p.empty() && p.find_first_not_of("0123456789") == std::string::npos)
            error = "bad value for --trigger: " + text + " (a position comes after the slope, " + l + ",+," + p +
                    "; a decimal takes a point, " + l + "." + p + ")";
        return false;
    }
    t.rising = parts[1] == "+";
    if (parts.size() == 3) {
        const std::string& p = parts[2];
        // Exactly one digit, so 8, 07 and an empty part are refused; "0.5,-,7" ends as a falling
        // slope at position 7.
        if (p.size() != 1 || p[0] < '0' || p[0] > '7') return false;
        t.position = p[0] - '0';
    }
    o.trigger = t;
    error.clear();
    return true;
}

// The help strings are put together here so that the choices and defaults they quote come from the
// values the program uses, not from a copy.
std::vector<OptionRow> make_table() {
    const std::string kinds = or_list(wave_names, [](const WaveName& k) { return k.name; });
    // The shift turns bytes into whole units of 1024 * 1024, dropping any rest: a limit of 5 << 20
    // would read 5M.
    const std::string trace_max = std::to_string(default_trace_max >> 20) + "M";
    // Read from a fresh Options, so changing the default in the struct changes the help with it;
    // 1000 at present.
    const std::string record_max = std::to_string(Options{}.record_max);
    // The fields of a row must keep the order OptionRow declares them in, or the designated
    // initializers do not compile. parse is a plain function pointer, so its lambdas cannot
    // capture the strings above. A row with neither value nor values is a flag, and its parse
    // returns the assignment itself, which is true.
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
                 // Both forms of the value, KIND and file=PATH, come through this one call, and
                 // the result replaces the whole input: of two --signal options the later one
                 // holds.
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
         .help =
             "record every port access as a VCD file, stopping at SIZE bytes (K, M or G; default " + trace_max + ")",
         .parse =
             [](Options& o, const std::string& v, std::string& e) {
                 // Filled aside, so that o.wire_trace is set once the path and the size have both
                 // passed.
                 WireTraceSpec t;
                 if (!parse_wire_trace(v, t.path, t.max_bytes, e)) return false;
                 // The path is tested after it is split off, since the text as given may end in
                 // the size and hide a final / before the comma.
                 if (!names_a_file("--wire-trace", t.path, e)) return false;
                 o.wire_trace = std::move(t);
                 return true;
             }},
        {.name = "--save",
         .value = "DIR",
         .help = "save each oscilloscope frame as PNG, CSV and sigrok session in DIR, with its measurements (DIR is "
                 "made if missing; a symbolic link to nothing is refused)",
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
                 // Nine digits at most, so the largest, 999999999, fits a long of 32 bits and
                 // std::stol cannot throw for overflow. An empty value would pass this test and
                 // make std::stol throw, but parse_options has refused it.
                 bool digits = v.size() <= 9 && v.find_first_not_of("0123456789") == std::string::npos;
                 // Text that is not a plain number becomes 0, so one test below refuses 0, -5, 12x
                 // and ten digits alike.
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
         .parse =
             [](Options& o, const std::string& v, std::string& e) {
                 // The name is checked first, so a refused one is not stored and the error from
                 // names_a_file stands.
                 return names_a_file("--dvm-log", v, e) && path(o.dvm_log, v);
             }},
        {.name = "--inspect",
         .value = "FILE",
         .help = "tell what --signal file=FILE would play (format, channel, rate_hz, samples, duration_s, min, "
                 "max, mean, first, last: volts as stored), then exit",
         .parse = [](Options& o, const std::string& v, std::string& e) {
             return names_a_file("--inspect", v, e) && path(o.inspect, v);
         }},
        {.name = "--scpi",
         .value = "[ADDR:]PORT",
         .help = "serve SCPI commands (IEEE 488.2, as pyvisa and lxi send them) on a TCP port, on 127.0.0.1 "
                 "unless ADDR is given (0.0.0.0: every network, with no login); port 0 takes a free one, told on "
                 "standard error as \"scpi listening on ADDR:PORT\"",
         .parse =
             [](Options& o, const std::string& v, std::string& e) {
                 o.scpi = parse_listen_addr(v, e);
                 // e already holds the reason from parse_listen_addr; this puts the option's name
                 // in front of it.
                 if (!o.scpi) e = "bad value for --scpi: " + e;
                 return o.scpi.has_value();
             }},
        {.name = "--list-ports",
         .help = "list the parallel ports found, then exit",
         .parse = [](Options& o, const std::string&, std::string&) { return o.list_ports = true; }},
        {.name = "--raw-io",
         .help = "also allow ports reached through /dev/port or raw I/O",
         .parse = [](Options& o, const std::string&, std::string&) { return o.raw_io = true; }},
        {.name = "--display",
         .help = "show the PC's screen in the terminal (default), in a window, or nowhere (none: the keys come "
                 "from --keys alone, the notes and losses go to standard error, one line each with the time)",
         .parse = [](Options& o, const std::string& v,
                     std::string& e) { return pick(displays, "--display", v, o.display, e); },
         .values = names_of(displays)},
        {.name = "--verbose",
         .help = "with --display none, also the status line's measurements, at most once a second",
         .parse = [](Options& o, const std::string&, std::string&) { return o.verbose = true; }},
        {.name = "--keys",
         .value = "SCRIPT",
         .help = "type SCRIPT as a person would, one key each time the program asks for one: key names (" + key_list() +
                 "), text such as 60 or -0.5 or \"in quotes\", wait=SECONDS, and wait-for=\"TEXT\" until "
                 "the screen or its status line shows TEXT (10 s at most, or timeout=SECONDS before it; then "
                 "the run ends with status 1)",
         .parse =
             [](Options& o, const std::string& v, std::string& e) {
                 std::string why;
                 if (parse_key_script(v, o.keys, why)) return true;
                 e = "bad --keys: " + why;
                 return false;
             }},
        {.name = "--keys-file",
         .value = "FILE",
         .help = "the same from FILE, one step or more a line; # outside quotes begins a comment; a regular file "
                 "of 1 MiB at most",
         .parse = keys_file},
        {.name = "--mode",
         .help = "the scope mode at start, as F2 sets it (in any case; continuous is taken too)",
         .parse =
             [](Options& o, const std::string& v, std::string& e) {
                 ScopeMode m{};
                 // pick writes a plain ScopeMode, while o.mode is optional and must stay empty
                 // unless the word was good: empty means that no mode was asked for.
                 if (!pick(modes, "--mode", v, m, e)) return false;
                 o.mode = m;
                 return true;
             },
         .values = names_of(modes)},
        {.name = "--trigger",
         .value = "LEVEL[,+|-[,POS]]",
         .help = "the trigger at start, as F3, F4 and F5 set it: the level in volts (a decimal point, never a "
                 "comma), the slope, then the position in eighths (0 to 7)",
         .parse = trigger},
        {.name = "--period",
         .value = "US",
         .help = "the acquisition period at start, 60 to 267 microseconds, as F6 sets it and sends it to the unit",
         .parse =
             [](Options& o, const std::string& v, std::string& e) {
                 int us = 0;
                 auto [end, ec] = std::from_chars(v.data(), v.data() + v.size(), us);
                 // Comparing end refuses 60.5 and 100us, where the number stops early. A number
                 // too big for int comes back as an error in ec, and a negative one falls below
                 // 60; 60 and 267 themselves are taken.
                 if (ec != std::errc() || end != v.data() + v.size() || us < 60 || us > 267) {
                     e = "bad value for --period: " + v + " (a whole number of microseconds, 60 to 267)";
                     return false;
                 }
                 o.period_us = us;
                 return true;
             }},
        {.name = "--metrics",
         .value = "[ADDR:]PORT",
         .help = "serve the readings, measurements, settings and counts to Prometheus at "
                 "http://ADDR:PORT/metrics (ADDR 127.0.0.1 unless given, [::1] for IPv6; PORT 0: any free port, "
                 "said on standard error)",
         .parse =
             [](Options& o, const std::string& v, std::string& e) {
                 std::string why;
                 o.metrics = parse_listen_addr(v, why);
                 if (!o.metrics) e = "bad value for --metrics: " + why;
                 return o.metrics.has_value();
             }},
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
    // Built on the first call and kept to the end of the process, so the row pointers that find
    // returns stay good. make_table must not call option_table, as it would enter this
    // initialization again.
    static const std::vector<OptionRow> table = make_table();
    return table;
}

}  // namespace velkor::plat
