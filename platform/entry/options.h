// The process's own options. The program proper takes no arguments; these
// choose how the PC reaches the world. Each option is one row of the table
// (optiontable.cpp): the parser, the usage, --help and the list the manual
// page and the shell's completion are made from all read that table.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "keyboard/keyscript.h"
#include "remote/listenaddr.h"
#include "port/sim/signalparse.h"
#include "remote/listenaddr.h"

namespace velkor::plat {

enum class UnitKind { Sim, None, Hw };
enum class Display { Terminal, Window, None };
// The scope modes in the order F2 steps through them.
enum class ScopeMode { Continous, Single, Norm };

// --trigger LEVEL[,+|-][,POS]: typed in at start as F3, F4 and F5 would set it.
struct TriggerPreset {
    std::string level;  // as given, a decimal: typed at F3's prompt
    bool rising = true;
    int position = 4;  // eighths, 0 to 7
};

struct WireTraceSpec {
    std::string path;
    uint64_t max_bytes = 0;  // the size it stops at
};

// Every option as its parsed value; what was not given holds its default.
struct Options {
    bool help = false;
    bool version = false;
    bool help_options = false;
    bool list_ports = false;
    std::optional<std::string> inspect;  // a recording to tell of, then exit
    bool raw_io = false;
    UnitKind unit = UnitKind::Sim;
    SignalInput signal = SignalSpec{};        // the simulated unit's input
    RangeSwitch range = RangeSwitch::V2_4;    // the simulated unit's range switch
    std::optional<WireTraceSpec> wire_trace;  // VCD file of every port access
    std::optional<std::string> save_dir;      // where the scope's frames are saved
    std::optional<std::string> record_dir;    // where every pass of the scope is kept
    long record_max = 1000;                   // the most frames a recording keeps
    std::optional<std::string> dvm_log;       // CSV file the voltmeter's readings are appended to
    std::optional<ListenAddr> scpi;           // where the SCPI server listens
    Display display = Display::Terminal;
    bool verbose = false;
    KeySteps keys;  // --keys and --keys-file, in the order given
    // Settings typed in at start, ahead of the keys.
    std::optional<ScopeMode> mode;
    std::optional<TriggerPreset> trigger;
    std::optional<int> period_us;
    // Set with an error that is the system's answer about a file an option
    // names (no such file), not a misuse of the options.
    bool file_refused = false;
    std::optional<ListenAddr> metrics;  // where GET /metrics is served
};

// Another way to write an option's value, with its own help (--signal: a
// generator or a recording).
struct OptionForm {
    std::string_view value;
    std::string help;
};

// One option. A row with neither value nor values is a flag. parse fills
// Options from the value given (for a flag, from nothing) or sets error to
// one line naming what is wrong.
struct OptionRow {
    std::string_view name;        // "--save"
    std::string_view value = {};  // its placeholder, "DIR"; empty for enumerated values or a flag
    std::string help = {};        // one paragraph; the usage wraps it
    bool (*parse)(Options& into, const std::string& value, std::string& error) = nullptr;
    std::vector<std::string_view> values = {};  // the values an enumerated option takes, in order
    std::vector<OptionForm> more = {};          // further forms of the value
    std::string_view alias = {};                // "-h"
    bool hidden = false;                        // left out of the usage and the list

    bool flag() const { return value.empty() && values.empty(); }
    // The placeholder as the usage shows it: "DIR", "sim|none|hw".
    std::string placeholder() const;
};

const std::vector<OptionRow>& option_table();

// Parses argv; on a bad option returns nothing and sets error to one line
// naming it, and misuse (when given) to whether the options were misused
// rather than a file they name refused.
std::optional<Options> parse_options(int argc, const char* const* argv, std::string& error, bool* misuse = nullptr);

// --help, and what follows an error line.
std::string usage_text();

// "velkor [--unit sim|none|hw] ..." wrapped to width, the README's synopsis.
std::string synopsis(size_t width);

// --help-options: one line for each form of each option that --help shows,
// five fields separated by tabs: name, alias (or empty), placeholder (empty
// for a flag), the enumerated values separated by spaces (or empty), help.
std::string option_list();

}  // namespace velkor::plat
