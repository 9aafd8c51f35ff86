// One line a client sent, as the commands it holds: a pure function of the
// text. Headers long or short in any case, optional nodes left out, `;`
// joining commands (a header without a leading colon continues the path of
// the one before it), numbers with their suffixes and MIN, MAX, DEF.
#pragma once

#include <string_view>
#include <vector>

#include "remote/scpierror.h"
#include "remote/scpitree.h"

namespace velkor::plat::scpi {

struct Command {
    Cmd id;
    bool query = false;
    // The parameter: a number in the header's unit (us, V), whole numbers
    // rounded, MIN/MAX/DEF resolved; or the index of the word chosen.
    double number = 0;
    int choice = -1;
    // A query with MIN, MAX or DEF: answer that bound, number.
    bool bound = false;
};

struct Parsed {
    std::vector<Command> commands;  // those before the first error, in order
    Error error;                    // the first error; the rest of the line is not taken
};

// A line without its end ("\n", "\r\n").
Parsed parse_line(std::string_view line);

}  // namespace velkor::plat::scpi
