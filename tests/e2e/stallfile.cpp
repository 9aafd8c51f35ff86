/*
 * Builds the command-line options that start the stalling file server.
 */
#include "e2e/stallfile.h"

#include "support/shell.h"

namespace velkor::test {

// With after 40 and until 0, this passes only "--after 40" and the quoted path.
StalledFile::StalledFile(const std::string& source, uint64_t after, uint64_t until)
    : FuseServer(VELKOR_STALLFS, "recording",
                 "--after " + std::to_string(after) + (until ? " --until " + std::to_string(until) : std::string()) +
                     " " + shell_quote(source)) {}

}  // namespace velkor::test
