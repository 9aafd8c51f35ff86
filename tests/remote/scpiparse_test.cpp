// The parser as a table: what a line means, or the first error in it.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "remote/scpierror.h"
#include "remote/scpiparse.h"

namespace velkor::plat::scpi {
namespace {

// One command as the table writes it.
struct Want {
    Cmd id;
    // True for the form ending in a question mark: "*ESE 36" expects {Cmd::Ese, false, 36},
    // "*ESE?" expects {Cmd::Ese, true}.
    bool query = false;
    // The value after its suffix is scaled and any rounding is done: microseconds for ACQ:PER, so
    // "0.1 MS" is 100 and 59.6 becomes 60; volts for TRIG:LEV, so "-500mV" is -0.5. MIN, MAX and
    // DEF arrive here as numbers too. It stays 0 where a command carries none.
    double number = 0;
    // The place of the word among those its setting takes, whichever form was typed: for ACQ:MODE,
    // CONT is 0, SING 1 and NORM 2. Since 0 is a real choice, -1 stands for no word.
    int choice = -1;
    // Set where a query asks for a limit instead of the present setting; number then holds that
    // limit. "TRIG:POS? MIN" needs it, because its limit is 0, the same number a plain query
    // leaves. A setting such as "ACQ:PER MIN" keeps it false.
    bool bound = false;
};

struct Case {
    const char* line;
    // What was read before the first error, in the order typed. An error does not empty it:
    // "*IDN?;FOO;*OPC?" keeps *IDN? and loses *OPC?.
    std::vector<Want> commands;
    // Rows that parse cleanly leave this out and get the default.
    int error = err::none;
};

// Rows are filled by position, so a field added anywhere but at the end of Want or Case shifts the
// values after it. Limits are tried from both sides: ACQ:PER takes 60 and 267 but refuses 50 and
// 268, and "*ESE 255.4" rounds to 255 while 256 is out of range.
const Case cases[] = {
    // Common commands, any case.
    {"*IDN?", {{Cmd::Idn, true}}},
    {"*idn?", {{Cmd::Idn, true}}},
    {"*RST;*CLS", {{Cmd::Rst}, {Cmd::Cls}}},
    {"*ESE 36", {{Cmd::Ese, false, 36}}},
    {"*ESE?;*ESR?;*SRE 16;*SRE?;*STB?", {{Cmd::Ese, true}, {Cmd::Esr, true}, {Cmd::Sre, false, 16}, {Cmd::Sre, true}, {Cmd::Stb, true}}},
    {"*OPC;*OPC?;*WAI;*TST?", {{Cmd::Opc}, {Cmd::Opc, true}, {Cmd::Wai}, {Cmd::Tst, true}}},
    {"*ESE 255.4", {{Cmd::Ese, false, 255}}},
    {"*ESE 256", {}, err::out_of_range},
    {"*ESE", {}, err::missing_param},
    {"*IDN", {}, err::command},
    {"*RST?", {}, err::command},
    {"*FOO", {}, err::undefined_header},
    {"*", {}, err::syntax},
    // Long and short forms, any case, optional nodes, a leading colon.
    {"SYSTem:ERRor?", {{Cmd::SysErr, true}}},
    {"syst:err:next?", {{Cmd::SysErr, true}}},
    {":SYST:ERR:COUN?", {{Cmd::SysErrCount, true}}},
    {"SYSTEM:ERROR:COUNT?", {{Cmd::SysErrCount, true}}},
    {"SYST:VERS?", {{Cmd::SysVersion, true}}},
    {"SYSTE:ERR?", {}, err::undefined_header},  // neither form
    {"SYST:ERR:NEX?", {}, err::undefined_header},
    {"MEAS:VOLT?", {{Cmd::MeasVoltDc, true}}},
    {"meas:volt:dc?", {{Cmd::MeasVoltDc, true}}},
    {"READ?;READ:VOLT:DC?;:READ:DC?", {{Cmd::Read, true}, {Cmd::Read, true}, {Cmd::Read, true}}},
    {"FETC?;FETCH:VOLTAGE?", {{Cmd::Fetch, true}, {Cmd::Fetch, true}}},
    {"RANG?", {{Cmd::Range, true}}},
    // Settings, their words and numbers.
    {"ACQ:MODE CONT", {{Cmd::AcqMode, false, 0, 0}}},
    {"acquire:mode single", {{Cmd::AcqMode, false, 0, 1}}},
    {"ACQ:MODE NORM", {{Cmd::AcqMode, false, 0, 2}}},
    {"ACQ:MODE?", {{Cmd::AcqMode, true}}},
    {"ACQ:MODE FOO", {}, err::illegal_value},
    {"ACQ:MODE CONTIN", {}, err::illegal_value},
    {"ACQ:MODE 1", {}, err::data_type},
    {"ACQ:MODE 'CONT'", {}, err::data_type},
    {"ACQ:MODE", {}, err::missing_param},
    {"ACQ:MODE CONT,SING", {}, err::param_not_allowed},
    {"ACQ:PER 60", {{Cmd::AcqPeriod, false, 60}}},
    {"ACQ:PER 60us", {{Cmd::AcqPeriod, false, 60}}},
    {"ACQ:PER 0.1 MS", {{Cmd::AcqPeriod, false, 100}}},
    {"ACQ:PER 2.67E-4S", {{Cmd::AcqPeriod, false, 267}}},
    {"ACQ:PER 1.5e2", {{Cmd::AcqPeriod, false, 150}}},
    {"ACQ:PER 59.6", {{Cmd::AcqPeriod, false, 60}}},
    {"ACQ:PER MIN", {{Cmd::AcqPeriod, false, 60}}},
    {"ACQ:PER maximum", {{Cmd::AcqPeriod, false, 267}}},
    {"ACQ:PER DEF", {{Cmd::AcqPeriod, false, 100}}},
    {"ACQ:PER? MAX", {{Cmd::AcqPeriod, true, 267, -1, true}}},
    {"ACQ:PER 50", {}, err::out_of_range},
    {"ACQ:PER 268", {}, err::out_of_range},
    {"ACQ:PER 1e999", {}, err::out_of_range},
    {"ACQ:PER 60 mV", {}, err::invalid_suffix},
    {"ACQ:PER 6..0", {}, err::syntax},
    {"ACQ:PER .", {}, err::numeric_data},
    {"ACQ:PER -", {}, err::numeric_data},
    {"TRIG:LEV 0.5", {{Cmd::TrigLevel, false, 0.5}}},
    {"TRIG:LEV -500mV", {{Cmd::TrigLevel, false, -0.5}}},
    {"TRIG:LEV +1.25V", {{Cmd::TrigLevel, false, 1.25}}},
    {"TRIG:LEV 100", {{Cmd::TrigLevel, false, 100}}},
    {"TRIG:LEV DEF", {{Cmd::TrigLevel, false, 0}}},
    {"TRIG:LEV MAX", {}, err::illegal_value},
    {"TRIG:LEV 1 us", {}, err::invalid_suffix},
    {"TRIG:LEV 1e39", {}, err::out_of_range},
    {"TRIG:SLOP NEG", {{Cmd::TrigSlope, false, 0, 1}}},
    {"TRIG:SLOPE positive", {{Cmd::TrigSlope, false, 0, 0}}},
    {"TRIG:POS 7", {{Cmd::TrigPosition, false, 7}}},
    {"TRIG:POS 8", {}, err::out_of_range},
    {"TRIG:POS 3V", {}, err::suffix_not_allowed},
    {"TRIG:POS? MIN", {{Cmd::TrigPosition, true, 0, -1, true}}},
    {"TRIG:POS? FOO", {}, err::param_not_allowed},
    {"WAV:FORM ASC", {{Cmd::WavFormat, false, 0, 1}}},
    {"WAV:FORM BYTE;DATA?;PRE?", {{Cmd::WavFormat, false, 0, 0}, {Cmd::WavData, true}, {Cmd::WavPreamble, true}}},
    {"WAV:DATA", {}, err::command},
    // A relative header continues the path of the one before it; a common
    // command leaves the path as it was; a colon starts from the root.
    {"TRIG:LEV 0.5;SLOP NEG", {{Cmd::TrigLevel, false, 0.5}, {Cmd::TrigSlope, false, 0, 1}}},
    {"TRIG:LEV 0.5;*OPC;POS 2", {{Cmd::TrigLevel, false, 0.5}, {Cmd::Opc}, {Cmd::TrigPosition, false, 2}}},
    {"TRIG:LEV 0.5;:ACQ:MODE NORM", {{Cmd::TrigLevel, false, 0.5}, {Cmd::AcqMode, false, 0, 2}}},
    {"TRIG:LEV 0.5;ACQ:MODE NORM", {{Cmd::TrigLevel, false, 0.5}}, err::undefined_header},
    {"MEAS:FREQ?;VPP?;VRMS?;VAV?;VMAX?;VMIN?",
     {{Cmd::MeasFreq, true}, {Cmd::MeasVpp, true}, {Cmd::MeasVrms, true}, {Cmd::MeasVavg, true}, {Cmd::MeasVmax, true}, {Cmd::MeasVmin, true}}},
    {"DIG;*OPC?", {{Cmd::Digitize}, {Cmd::Opc, true}}},
    {"SING;RUN;STOP", {{Cmd::Digitize}, {Cmd::Run}, {Cmd::Stop}}},
    {"DIG?", {}, err::command},
    {"RUN 1", {}, err::param_not_allowed},
    // White space, empty commands and what follows an error.
    {"", {}},
    {"   ", {}},
    {";;", {}},
    {"  *IDN?  ;  *OPC?  ", {{Cmd::Idn, true}, {Cmd::Opc, true}}},
    {"*IDN? *OPC?", {}, err::syntax},
    {"*IDN?;FOO;*OPC?", {{Cmd::Idn, true}}, err::undefined_header},
    {"ACQ:MODE,CONT", {}, err::syntax},
    {"ACQ::MODE CONT", {}, err::syntax},
    {"ACQ:MODE CONT,", {}, err::syntax},
    {"ACQ:MODE 'CONT", {}, err::syntax},
    {"TRIG:LEV 0.5 0.6", {}, err::syntax},
    {"\x01\xff", {}, err::syntax},
    {"1234", {}, err::syntax},
};

TEST(ScpiParse, EachLineGivesItsCommandsOrItsFirstError) {
    for (const Case& c : cases) {
        // All rows share the checks below, so a failure needs the typed line to tell which row it
        // came from.
        SCOPED_TRACE(std::string("line: ") + c.line);
        Parsed p = parse_line(c.line);
        // Only the code is compared; the detail is printed to help with a failure, and its wording
        // is checked in the next test.
        EXPECT_EQ(p.error.code, c.error) << p.error.info;
        // Fatal, because the loop indexes both lists by the expected size and would read past a
        // shorter result. It ends the whole test, so later rows go unchecked until this one
        // passes.
        ASSERT_EQ(p.commands.size(), c.commands.size());
        for (size_t i = 0; i < c.commands.size(); ++i) {
            const Want& w = c.commands[i];
            const Command& got = p.commands[i];
            EXPECT_EQ(got.id, w.id) << i;
            EXPECT_EQ(got.query, w.query) << i;
            // Allows a difference in the last few bits, as scaling by a suffix may leave.
            EXPECT_DOUBLE_EQ(got.number, w.number) << i;
            // Checked on commands without a word as well, where it has to be -1.
            EXPECT_EQ(got.choice, w.choice) << i;
            EXPECT_EQ(got.bound, w.bound) << i;
        }
    }
}

TEST(ScpiParse, ErrorsSayWhatWasTyped) {
    Parsed p = parse_line("ACQ:MODUS CONT");
    // The detail is the header as typed, with its path, not just the node that failed to match.
    EXPECT_EQ(error_reply(p.error), "-113,\"Undefined header;ACQ:MODUS\"");
    p = parse_line("ACQ:PER 50");
    EXPECT_EQ(error_reply(p.error), "-222,\"Data out of range;50 is outside 60 to 267 us\"");
    // Whatever a client sent, the reply stays one printable line.
    p = parse_line(std::string("FO\"O\n\x7f", 6));
    std::string reply = error_reply(p.error);
    // A newline inside the reply would end it early for a client reading by lines, and the rest
    // would pass for the next answer.
    EXPECT_EQ(reply.find_first_of("\n\x7f"), std::string::npos) << reply;
    // An error made with its defaults has code 0 and reads as no error.
    EXPECT_EQ(error_reply({}), "0,\"No error\"");
}

}  // namespace
}  // namespace velkor::plat::scpi
