// The installed bash completion, in a real bash with bash-completion loaded:
// it completes the options and the values that the installed velkor's
// --help lists, files and directories where an option takes one.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "e2e/helpoptions.h"
#include "e2e/installed.h"
#include "support/shell.h"

namespace velkor::test {
namespace {

namespace fs = std::filesystem;

const char* const bash_completion = "/usr/share/bash-completion/bash_completion";

std::string completion_file(const InstalledTree& tree) {
    return tree.prefix() + "/share/bash-completion/completions/velkor";
}

// The words bash hands a completion for the line typed so far: split at
// spaces, each "=" a word of its own (it is in COMP_WORDBREAKS), and an
// empty word last when the line ends with a space.
std::vector<std::string> bash_words(const std::string& line) {
    std::vector<std::string> words;
    std::string word;
    for (char c : line) {
        if (c == ' ' || c == '=') {
            if (!word.empty()) words.push_back(word);
            word.clear();
            if (c == '=') words.push_back("=");
        } else {
            word += c;
        }
    }
    if (!word.empty() || line.ends_with(' ')) words.push_back(word);
    return words;
}

// What bash offers for the line typed so far, as Tab would, with the
// installed velkor first on the PATH and dir as the current directory;
// sorted.
std::vector<std::string> complete(const InstalledTree& tree, const std::string& line, const std::string& dir) {
    std::string array;
    for (const std::string& w : bash_words(line)) array += shell_quote(w) + " ";
    const std::string script = "source " + std::string(bash_completion) + " && source " +
                               shell_quote(completion_file(tree)) + " && COMP_WORDS=(" + array +
                               ") && COMP_CWORD=$((${#COMP_WORDS[@]} - 1)) && COMP_LINE=" + shell_quote(line) +
                               " && COMP_POINT=${#COMP_LINE} && _velkor velkor \"${COMP_WORDS[COMP_CWORD]}\" "
                               "\"${COMP_WORDS[COMP_CWORD-1]}\"; printf '%s\\n' \"${COMPREPLY[@]}\"";
    ShellRun r = run_shell("cd " + shell_quote(dir) + " && PATH=" + shell_quote(tree.prefix() + "/bin") +
                           ":$PATH bash --norc --noprofile -c " + shell_quote(script) + " </dev/null 2>&1");
    std::vector<std::string> offered;
    for (const std::string& l : lines_of(r.out))
        if (!l.empty()) offered.push_back(l);
    std::sort(offered.begin(), offered.end());
    return offered;
}

std::vector<std::string> sorted(std::vector<std::string> v) {
    std::sort(v.begin(), v.end());
    return v;
}

// The words of a --help tag's value: "--unit sim|none|hw" gives sim, none, hw.
std::vector<std::string> help_values(const std::string& option) {
    for (const std::string& tag : help_tags(VELKOR_BINARY)) {
        if (!tag.starts_with(option + " ")) continue;
        std::string value = tag.substr(option.size() + 1), word;
        std::vector<std::string> words;
        std::istringstream in(value);
        while (std::getline(in, word, '|')) words.push_back(word);
        return sorted(words);
    }
    return {};
}

// The signal kinds as velkor itself names them when one is wrong:
// "(sine, square, ... or file=PATH)"; file= as the completion offers it.
std::vector<std::string> signal_kinds() {
    ShellRun r = run_shell(std::string(VELKOR_BINARY) + " --signal nonesuch </dev/null 2>&1");
    std::smatch m;
    std::string first = r.out.substr(0, r.out.find('\n'));
    if (!std::regex_search(first, m, std::regex(R"(\(([^)]*)\))"))) return {"no list in: " + first};
    std::string list = std::regex_replace(m[1].str(), std::regex(" or |, "), " ");
    std::vector<std::string> kinds;
    std::istringstream in(list);
    for (std::string k; in >> k;) kinds.push_back(k == "file=PATH" ? "file=" : k);
    return sorted(kinds);
}

TEST(Completion, IsRegisteredForVelkor) {
    InstalledTree tree;
    ASSERT_TRUE(tree.ok()) << tree.log();
    ShellRun r = run_shell("bash --norc --noprofile -c " +
                           shell_quote("source " + std::string(bash_completion) + " && source " +
                                       shell_quote(completion_file(tree)) + " && complete -p velkor") +
                           " </dev/null 2>&1");
    EXPECT_EQ(r.status, 0) << r.out;
    EXPECT_EQ(r.out, "complete -F _velkor velkor\n");
}

TEST(Completion, OffersWhatHelpLists) {
    InstalledTree tree;
    ASSERT_TRUE(tree.ok()) << tree.log();
    Scratch dir;
    const auto options = help_options(VELKOR_BINARY);
    ASSERT_FALSE(options.empty());
    EXPECT_EQ(complete(tree, "velkor --", dir.path()), options);
    EXPECT_EQ(complete(tree, "velkor --save x ", dir.path()), options);
    for (const std::string option : {"--unit", "--display", "--range", "--mode"}) {
        const auto values = help_values(option);
        EXPECT_FALSE(values.empty()) << option;
        EXPECT_EQ(complete(tree, "velkor " + option + " ", dir.path()), values) << option;
        EXPECT_EQ(complete(tree, "velkor " + option + "=", dir.path()), values) << option << "=";
    }
    EXPECT_EQ(complete(tree, "velkor --unit s", dir.path()), std::vector<std::string>{"sim"});
    EXPECT_EQ(complete(tree, "velkor --signal ", dir.path()), signal_kinds());
}

// Where an option takes a directory only directories, a file files; after
// --signal file= the files, still with file= before them.
TEST(Completion, OffersFilesAndDirectoriesWhereAnOptionTakesThem) {
    InstalledTree tree;
    ASSERT_TRUE(tree.ok()) << tree.log();
    Scratch dir;
    fs::create_directories(dir.path() + "/frames");
    std::ofstream(dir.path() + "/tone.wav") << "x";
    using V = std::vector<std::string>;
    EXPECT_EQ(complete(tree, "velkor --save ", dir.path()), V{"frames"});
    EXPECT_EQ(complete(tree, "velkor --record fr", dir.path()), V{"frames"});
    EXPECT_EQ(complete(tree, "velkor --dvm-log t", dir.path()), V{"tone.wav"});
    EXPECT_EQ(complete(tree, "velkor --wire-trace ", dir.path()), (V{"frames", "tone.wav"}));
    EXPECT_EQ(complete(tree, "velkor --signal file=t", dir.path()), V{"tone.wav"});
    EXPECT_EQ(complete(tree, "velkor --keys-file t", dir.path()), V{"tone.wav"});
    for (const char* number : {"--record-max", "--period", "--trigger", "--keys"})
        EXPECT_EQ(complete(tree, "velkor " + std::string(number) + " ", dir.path()), V{}) << number;
}

}  // namespace
}  // namespace velkor::test
