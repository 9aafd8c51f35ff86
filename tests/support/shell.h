// What the tests that drive other programs share: a command line run under
// sh with its output read whole, a file read whole, a text cut into lines, a
// word quoted for sh.
#pragma once

#include <string>
#include <vector>

namespace velkor::test {

struct ShellRun {
    int status = -1;  // the exit status; -1 when it could not run or did not exit
    std::string out;  // standard output (add 2>&1 to the command for standard error too)
};

ShellRun run_shell(const std::string& cmd);

// The file's bytes; empty when it cannot be read.
std::string slurp(const std::string& path);

// text's lines, without their ends.
std::vector<std::string> lines(const std::string& text);

// s as one word of a shell command line.
std::string shell_quote(const std::string& s);

}  // namespace velkor::test
