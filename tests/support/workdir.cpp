/*
 * Makes a temporary directory current on construction, and on destruction goes back to the former
 * one before deleting it. chdir acts on the whole process, so nested objects must end in reverse
 * order.
 */
#include "support/workdir.h"

#include <stdlib.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>

namespace velkor::test {

WorkDir::WorkDir(const char* cfg) {
    back_ = std::filesystem::current_path().string();
    char tmpl[] = "/tmp/velkor-test-XXXXXX";
    if (!mkdtemp(tmpl)) {
        std::perror("mkdtemp");
        std::abort();
    }
    path_ = tmpl;
    if (cfg) std::ofstream(file("VELKOR.CFG"), std::ios::binary) << cfg;
    if (chdir(path_.c_str()) != 0) std::abort();
}

WorkDir::~WorkDir() {
    if (chdir(back_.c_str()) != 0) std::abort();
    std::error_code ec;
    std::filesystem::remove_all(path_, ec);
}

}  // namespace velkor::test
