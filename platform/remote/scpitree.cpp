/*
 * Holds the table of commands and finds the entry a typed header means. find_header splits each
 * entry's header into nodes and walks them against the typed mnemonics, leaving out optional nodes
 * where needed, with mnemonic_matches deciding each pair. The table is constant, so the pointers
 * and spans given out stay valid for the whole run of the program.
 */
#include "remote/scpitree.h"

#include <cctype>
#include <vector>

namespace velkor::plat::scpi {
namespace {

// A word's index is its meaning: Session answers mode 0 as CONT, 1 as SING and else NORM, so a
// change of order here needs one there. The same holds for slopes and formats.
constexpr std::string_view modes[] = {"CONTinuous", "SINGle", "NORMal"};
constexpr std::string_view slopes[] = {"POSitive", "NEGative"};
constexpr std::string_view formats[] = {"BYTE", "ASCii"};

constexpr Param choice(std::span<const std::string_view> words) { return {.kind = Param::Kind::Choice, .choices = words}; }

constexpr Param byte_mask{.kind = Param::Kind::Number, .min = 0, .max = 255, .whole = true};

// A trigger level is taken as typed, as the menu takes it; only a float's
// reach bounds it.
constexpr Param level{
    .kind = Param::Kind::Number, .unit = Unit::Volt, .min = -3.4e38, .max = 3.4e38, .def = 0, .has_def = true};
// With both flags set, MIN, MAX and DEF stand for 60, 267 and 100 us; level sets only has_def.
constexpr Param period{.kind = Param::Kind::Number,
                       .unit = Unit::MicroSecond,
                       .min = 60,
                       .max = 267,
                       .def = 100,
                       .whole = true,
                       .has_min_max = true,
                       .has_def = true};
constexpr Param position{
    .kind = Param::Kind::Number, .min = 0, .max = 7, .def = 4, .whole = true, .has_min_max = true, .has_def = true};

// The two flags tell whether the command form and the query form exist: *RST is command only,
// *IDN? query only. Two headers may share a Cmd, as DIGitize and SINGle do.
constexpr Spec specs[] = {
    {Cmd::Idn, "*IDN", false, true},
    {Cmd::Rst, "*RST", true, false},
    {Cmd::Cls, "*CLS", true, false},
    {Cmd::Ese, "*ESE", true, true, byte_mask},
    {Cmd::Esr, "*ESR", false, true},
    {Cmd::Sre, "*SRE", true, true, byte_mask},
    {Cmd::Stb, "*STB", false, true},
    {Cmd::Opc, "*OPC", true, true},
    {Cmd::Wai, "*WAI", true, false},
    {Cmd::Tst, "*TST", false, true},
    {Cmd::SysErr, "SYSTem:ERRor[:NEXT]", false, true},
    {Cmd::SysErrCount, "SYSTem:ERRor:COUNt", false, true},
    {Cmd::SysVersion, "SYSTem:VERSion", false, true},
    {Cmd::AcqMode, "ACQuire:MODE", true, true, choice(modes)},
    {Cmd::AcqPeriod, "ACQuire:PERiod", true, true, period},
    {Cmd::TrigLevel, "TRIGger:LEVel", true, true, level},
    {Cmd::TrigSlope, "TRIGger:SLOPe", true, true, choice(slopes)},
    {Cmd::TrigPosition, "TRIGger:POSition", true, true, position},
    {Cmd::Digitize, "DIGitize", true, false},
    {Cmd::Digitize, "SINGle", true, false},
    {Cmd::Run, "RUN", true, false},
    {Cmd::Stop, "STOP", true, false},
    {Cmd::WavData, "WAVeform:DATA", false, true},
    {Cmd::WavFormat, "WAVeform:FORMat", true, true, choice(formats)},
    {Cmd::WavPreamble, "WAVeform:PREamble", false, true},
    {Cmd::MeasFreq, "MEASure:FREQuency", false, true},
    {Cmd::MeasVpp, "MEASure:VPP", false, true},
    {Cmd::MeasVrms, "MEASure:VRMS", false, true},
    {Cmd::MeasVavg, "MEASure:VAVerage", false, true},
    {Cmd::MeasVmax, "MEASure:VMAX", false, true},
    {Cmd::MeasVmin, "MEASure:VMIN", false, true},
    {Cmd::MeasVoltDc, "MEASure:VOLTage[:DC]", false, true},
    {Cmd::Read, "READ[:VOLTage][:DC]", false, true},
    {Cmd::Fetch, "FETCh[:VOLTage][:DC]", false, true},
    {Cmd::Range, "RANGe", false, true},
};

struct Node {
    std::string_view name;
    bool optional;
};

// READ[:VOLTage][:DC] becomes READ, VOLTage (optional) and DC (optional). Each pass steps over the
// bracket and colon before a name and the closing bracket after it, so headers must be well
// formed.
std::vector<Node> nodes_of(std::string_view header) {
    std::vector<Node> out;
    size_t i = 0;
    while (i < header.size()) {
        bool optional = header[i] == '[';
        if (optional) ++i;
        if (header[i] == ':') ++i;
        size_t end = header.find_first_of(":[]", i);
        if (end == std::string_view::npos) end = header.size();
        out.push_back({header.substr(i, end - i), optional});
        i = end;
        if (i < header.size() && header[i] == ']') ++i;
    }
    return out;
}

bool matches(std::span<const Node> nodes, std::span<const std::string_view> typed) {
    if (nodes.empty()) return typed.empty();
    // Tries to use the node first, then to skip it if optional: for READ:DC, VOLTage fails on DC
    // and is skipped, then DC matches. SYST:ERR:COUN fails on SYSTem:ERRor[:NEXT] because COUN is
    // left over.
    if (!typed.empty() && mnemonic_matches(nodes[0].name, typed[0]) && matches(nodes.subspan(1), typed.subspan(1)))
        return true;
    return nodes[0].optional && matches(nodes.subspan(1), typed);
}

char upper(char c) { return char(std::toupper(static_cast<unsigned char>(c))); }

}  // namespace

std::span<const Spec> tree() { return specs; }

// The characters before the first small letter are the short form; only that or the full word
// passes, so ACQuire takes ACQ and ACQUIRE but not ACQU. A name without small letters, like *IDN
// or MODE, has one form.
bool mnemonic_matches(std::string_view node, std::string_view typed) {
    size_t short_len = 0;
    while (short_len < node.size() && !std::islower(static_cast<unsigned char>(node[short_len]))) ++short_len;
    if (typed.size() != short_len && typed.size() != node.size()) return false;
    for (size_t i = 0; i < typed.size(); ++i) {
        if (upper(typed[i]) != upper(node[i])) return false;
    }
    return true;
}

const Spec* find_header(std::span<const std::string_view> typed) {
    // The first entry that matches wins, so a new header that overlaps an earlier one would be
    // hidden by it.
    for (const Spec& s : specs) {
        if (matches(nodes_of(s.header), typed)) return &s;
    }
    return nullptr;
}

}  // namespace velkor::plat::scpi
