/*
 * Runs shell commands through popen and handles the text around them: whole files, split lines and
 * quoted words.
 */
#include "support/shell.h"

#include <sys/wait.h>

#include <cstdio>
#include <fstream>
#include <sstream>

namespace velkor::test {

ShellRun run_shell(const std::string& cmd) {
    ShellRun r;
    std::FILE* p = popen(cmd.c_str(), "r");
    if (!p) return r;
    char chunk[4096];
    size_t n;
    while ((n = std::fread(chunk, 1, sizeof chunk, p)) > 0) r.out.append(chunk, n);
    // Closed only after reading to the end, so a command with much output is not cut off; death by
    // a signal gives -1.
    int st = pclose(p);
    r.status = WIFEXITED(st) ? WEXITSTATUS(st) : -1;
    return r;
}

std::string slurp(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

std::vector<std::string> lines(const std::string& text) {
    std::vector<std::string> out;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) out.push_back(line);
    return out;
}

std::string shell_quote(const std::string& s) {
    std::string q = "'";
    // A quote cannot be escaped inside single quotes, so each one closes, adds \' and reopens:
    // it's becomes 'it'\''s'.
    for (char c : s) q += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return q + "'";
}

}  // namespace velkor::test
