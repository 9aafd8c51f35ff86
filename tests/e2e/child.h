// A program run beside the test: started in a folder, standard input from
// /dev/null, its output and error to files there, killed should the test
// end first; and its end waited for.
#pragma once

#include <sys/types.h>

#include <chrono>
#include <string>
#include <vector>

namespace velkor::test {

// args[0] is the program's path; out and err are names in dir.
pid_t start_child(const std::string& dir, const std::vector<std::string>& args, const std::string& out = "out",
                  const std::string& err = "err");

// Its exit status (128 + the signal that ended it), or -1 when it has not
// ended within limit.
int wait_exit(pid_t pid, std::chrono::milliseconds limit);

}  // namespace velkor::test
