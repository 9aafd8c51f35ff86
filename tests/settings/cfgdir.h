// Each test runs in a fresh directory of its own, with real files in it.
#pragma once

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "support/workdir.h"

namespace velkor::test {

class CfgDir : public testing::Test {
public:
    // The directory starts with no VELKOR.CFG.
    void SetUp() override { dir_.emplace(nullptr); }
    void TearDown() override;

    // Writes a file byte for byte.
    static void put(const std::string& name, const std::string& bytes);
    // The file's bytes, or nothing when it cannot be read.
    static std::optional<std::string> get(const std::string& name);
    // The names in the directory, sorted.
    std::vector<std::string> names() const;
    const std::string& dir() const { return dir_->path(); }

private:
    std::optional<WorkDir> dir_;
};

}  // namespace velkor::test
