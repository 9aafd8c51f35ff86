// The manual page: clean under both formatters of the field, and its
// OPTIONS exactly the options the built velkor's --help lists.
#include <gtest/gtest.h>

#include <regex>
#include <string>
#include <vector>

#include "e2e/helpoptions.h"
#include "support/shell.h"

namespace velkor::test {
namespace {

const std::string page = std::string(VELKOR_SOURCE_DIR) + "/dist/velkor.1";

struct Lint {
    const char* name;
    const char* command;  // run on the page, which follows it
};

class ManualPageLint : public testing::TestWithParam<Lint> {};

// A warning is a fault: each says nothing and ends with status 0.
TEST_P(ManualPageLint, SaysNothing) {
    ShellRun r = run_shell(std::string(GetParam().command) + " " + shell_quote(page) + " </dev/null 2>&1");
    EXPECT_EQ(r.status, 0) << r.out;
    EXPECT_EQ(r.out, "");
}

INSTANTIATE_TEST_SUITE_P(ManualPage, ManualPageLint,
                         testing::Values(Lint{"groff", "groff -man -ww -z"}, Lint{"mandoc", "mandoc -Tlint"}),
                         [](const testing::TestParamInfo<Lint>& i) { return std::string(i.param.name); });

// The tags of the OPTIONS section as mandoc renders them (its HTML keeps
// a list's tags apart from their text, where a short one would share its
// line in a terminal).
std::vector<std::string> page_option_tags() {
    ShellRun html = run_shell("mandoc -Thtml -Ofragment " + shell_quote(page) + " 2>&1");
    std::vector<std::string> tags;
    if (html.status != 0) return {"mandoc failed: " + html.out};
    auto from = html.out.find("id=\"OPTIONS\"");
    auto to = html.out.find("<h1", from == std::string::npos ? 0 : from);
    if (from == std::string::npos) return {"no OPTIONS section"};
    std::string section = html.out.substr(from, to == std::string::npos ? std::string::npos : to - from);
    static const std::regex dt(R"(<dt[^>]*>([^]*?)</dt>)");
    static const std::regex markup(R"(<[^>]*>)");
    static const std::regex space(R"(\s+)");
    for (auto it = std::sregex_iterator(section.begin(), section.end(), dt); it != std::sregex_iterator(); ++it) {
        std::string tag = std::regex_replace(std::regex_replace((*it)[1].str(), markup, ""), space, " ");
        for (auto [entity, c] : {std::pair{"&amp;", "&"}, {"&lt;", "<"}, {"&gt;", ">"}, {"&#x2212;", "-"}})
            for (size_t at; (at = tag.find(entity)) != std::string::npos;) tag.replace(at, std::string(entity).size(), c);
        tag.erase(0, tag.find_first_not_of(' '));
        tag.erase(tag.find_last_not_of(' ') + 1);
        tags.push_back(tag);
    }
    return tags;
}

// Its title line names the version it tells of.
TEST(ManualPage, NamesThisVersion) {
    const std::string th = slurp(page).substr(slurp(page).find("\n.TH "), 80);
    EXPECT_NE(th.find(" \"velkor " VELKOR_VERSION "\" "), std::string::npos) << th;
}

TEST(ManualPage, OptionsAreThoseHelpLists) {
    auto help = help_tags(VELKOR_BINARY);
    ASSERT_FALSE(help.empty());
    EXPECT_EQ(page_option_tags(), help);
}

}  // namespace
}  // namespace velkor::test
