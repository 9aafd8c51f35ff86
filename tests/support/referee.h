// Runs a tool that nobody here wrote (sigrok-cli, gnuplot) on our files and
// hands back what it printed.
#pragma once

#include <sys/wait.h>

#include <cstdio>
#include <sstream>
#include <string>
#include <vector>

#include "support/shell.h"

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
    ShellRun s = run_shell(cmd + " 2>&1");
    return ToolRun{s.status, std::move(s.out)};
}

// gnuplot's stats of one column of a CSV file with a header line.
struct Stats {
    double min = 0, max = 0, mean = 0, sumsq = 0;
    long records = 0;
    std::string said;  // what gnuplot printed, for a failure message
};
inline bool gnuplot_stats(const std::string& file, int column, Stats& st) {
    ToolRun r = run_tool("gnuplot -e \"set datafile separator ','; stats '" + file + "' every ::1 using " +
                         std::to_string(column) +
                         " nooutput; print sprintf('%.9f %.9f %.9f %.9f %d', STATS_min, STATS_max, "
                         "STATS_mean, STATS_sumsq, STATS_records)\"");
    st.said = r.out;
    return r.status == 0 &&
           std::sscanf(r.out.c_str(), "%lf %lf %lf %lf %ld", &st.min, &st.max, &st.mean, &st.sumsq, &st.records) == 5;
}

}  // namespace velkor::test
