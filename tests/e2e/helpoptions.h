// The options as velkor --help lists them, read from the built binary: the
// tests of the manual page and of the completion hold those to it.
#pragma once

#include <string>
#include <vector>

namespace velkor::test {

// Each option line's tag as --help prints it, in its order:
// "--unit sim|none|hw", "--save DIR", "--help". Empty when --help failed.
std::vector<std::string> help_tags(const std::string& binary);

// The option words alone, each once, sorted: "--help", "--unit".
std::vector<std::string> help_options(const std::string& binary);

}  // namespace velkor::test
