// Runs a tool that nobody here wrote (sigrok-cli, gnuplot) on our files and
// hands back what it printed.
#pragma once

#include <sys/wait.h>

#include <cstdio>
#include <sstream>
#include <string>
#include <vector>

namespace velkor::test {

struct ToolRun {
    int status = -1;      // exit status, -1 when it could not run
    std::string out;      // standard output
    std::vector<std::string> lines() const {
        std::vector<std::string> v;
        std::stringstream s(out);
        for (std::string l; std::getline(s, l);) v.push_back(l);
        return v;
    }
};

// cmd through the shell; standard error goes with the output, so a failure
// shows the tool's own words.
inline ToolRun run_tool(const std::string& cmd) {
    ToolRun r;
    std::FILE* p = popen((cmd + " 2>&1").c_str(), "r");
    if (!p) return r;
    char buf[4096];
    size_t n;
    while ((n = std::fread(buf, 1, sizeof buf, p)) > 0) r.out.append(buf, n);
    int st = pclose(p);
    r.status = WIFEXITED(st) ? WEXITSTATUS(st) : -1;
    return r;
}

}  // namespace velkor::test
