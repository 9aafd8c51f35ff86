// The instrument's command tree: every header in its long form with the
// short form in capitals and optional nodes in brackets, whether it sets,
// answers or both, and the one parameter it takes.
#pragma once

#include <span>
#include <string_view>

namespace velkor::plat::scpi {

enum class Cmd {
    Idn, Rst, Cls, Ese, Esr, Sre, Stb, Opc, Wai, Tst,
    SysErr, SysErrCount, SysVersion,
    AcqMode, AcqPeriod, TrigLevel, TrigSlope, TrigPosition,
    Digitize, Run, Stop,
    WavData, WavFormat, WavPreamble,
    MeasFreq, MeasVpp, MeasVrms, MeasVavg, MeasVmax, MeasVmin,
    MeasVoltDc, Read, Fetch, Range,
};

enum class Unit { None, Volt, MicroSecond };

struct Param {
    enum class Kind { None, Choice, Number };
    Kind kind = Kind::None;
    // Choice: the words in long form, short form in capitals; the command's
    // choice is the index.
    std::span<const std::string_view> choices = {};
    // Number: its unit (what a bare number means), bounds, whether it is
    // whole, and the words that stand for values.
    Unit unit = Unit::None;
    double min = 0, max = 0, def = 0;
    bool whole = false;
    bool has_min_max = false;  // MINimum and MAXimum mean min and max
    bool has_def = false;      // DEFault means def
};

struct Spec {
    Cmd id;
    std::string_view header;  // "ACQuire:PERiod", "SYSTem:ERRor[:NEXT]", "*IDN"
    bool sets;                // the form without '?'
    bool answers;             // the query form
    Param param = {};         // of the form that sets
};

// The whole tree.
std::span<const Spec> tree();

// Whether a typed mnemonic is the short or the long form of a node written
// as "ACQuire" (any case).
bool mnemonic_matches(std::string_view node, std::string_view typed);

// The header the typed nodes name, optional nodes left out or given; common
// headers ("*IDN") are one node with the star. Null when none.
const Spec* find_header(std::span<const std::string_view> typed);

}  // namespace velkor::plat::scpi
