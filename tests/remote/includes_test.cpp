// Only the servers' room reaches the network: no file of the platform
// outside platform/remote/ includes the HTTP library or the sockets, so
// nothing else can come to wait on a client.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <regex>
#include <string>

namespace velkor::test {
namespace {

namespace fs = std::filesystem;

TEST(RemoteRoom, OnlyRemoteIncludesTheHttpLibraryAndSockets) {
    const std::regex network(
        R"(^\s*#\s*include\s*<(microhttpd\.h|civetweb\.h|sys/socket\.h|netinet/[^>]+|arpa/inet\.h|netdb\.h)>)");
    const fs::path root = fs::path(VELKOR_SOURCE_DIR) / "platform";
    int looked = 0, in_remote = 0;
    for (const auto& e : fs::recursive_directory_iterator(root)) {
        if (!e.is_regular_file()) continue;
        const std::string ext = e.path().extension();
        if (ext != ".h" && ext != ".cpp") continue;
        ++looked;
        const bool remote = e.path().parent_path() == root / "remote";
        std::ifstream in(e.path());
        for (std::string line; std::getline(in, line);) {
            if (!std::regex_search(line, network)) continue;
            if (remote) ++in_remote;
            else ADD_FAILURE() << e.path() << ": " << line;
        }
    }
    EXPECT_GT(looked, 100) << "the platform's files were found";
    EXPECT_GT(in_remote, 0) << "the servers themselves are seen by the same pattern";
}

}  // namespace
}  // namespace velkor::test
