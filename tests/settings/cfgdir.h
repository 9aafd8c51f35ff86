// Each test runs in a fresh directory of its own, with real files in it.
#pragma once

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

namespace velkor::test {

class CfgDir : public testing::Test {
public:
    void SetUp() override;
    void TearDown() override;

    // Writes a file byte for byte.
    static void put(const std::string& name, const std::string& bytes);
    // The file's bytes, or nothing when it cannot be read.
    static std::optional<std::string> get(const std::string& name);
    // The names in the directory, sorted.
    std::vector<std::string> names() const;
    const std::string& dir() const { return dir_; }

private:
    std::string dir_;
    std::string back_;
};

}  // namespace velkor::test
