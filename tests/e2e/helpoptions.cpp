#include "e2e/helpoptions.h"

#include <algorithm>
#include <regex>

#include "e2e/installed.h"
#include "support/shell.h"

namespace velkor::test {

std::vector<std::string> help_tags(const std::string& binary) {
    ShellRun help = run_shell(shell_quote(binary) + " --help </dev/null 2>/dev/null");
    std::vector<std::string> tags;
    if (help.status != 0) return tags;
    // An option line: indented a little, the tag, then two spaces or more
    // before its description, or nothing (the description on the next
    // lines, indented much further, where a word may start with "-" too).
    static const std::regex line(R"(^ {1,8}(-\S+(?: \S+)*)(?: {2,}.*)?$)");
    for (const std::string& l : lines_of(help.out)) {
        std::smatch m;
        if (std::regex_match(l, m, line)) tags.push_back(m[1]);
    }
    return tags;
}

std::vector<std::string> help_options(const std::string& binary) {
    std::vector<std::string> options;
    for (const std::string& tag : help_tags(binary)) options.push_back(tag.substr(0, tag.find(' ')));
    std::sort(options.begin(), options.end());
    options.erase(std::unique(options.begin(), options.end()), options.end());
    return options;
}

}  // namespace velkor::test
