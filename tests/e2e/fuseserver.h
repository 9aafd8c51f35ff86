// A file system of the tests' own (velkor-ppdev, velkor-stallfs) mounted on a
// file in a fresh folder: its server a child that goes with the test, up once
// it logs "ready", and ended (its mount taken away) with this object.
#pragma once

#include <sys/types.h>

#include <chrono>
#include <string>

namespace velkor::test {

// Why a FUSE mount cannot be made here (root_for: what root is needed for),
// or empty.
std::string why_no_fuse(const std::string& root_for = "a FUSE mount");

class FuseServer {
public:
    // Runs `server ARGS --log LOG FILE`, FILE named file_name; ok() false and
    // error() why when it did not come up.
    FuseServer(const std::string& server, const std::string& file_name, const std::string& args);
    ~FuseServer();
    FuseServer(const FuseServer&) = delete;
    FuseServer& operator=(const FuseServer&) = delete;

    bool ok() const { return error_.empty(); }
    const std::string& error() const { return error_; }
    // The mounted file itself.
    const std::string& path() const { return file_; }

    // What the server logged.
    std::string log() const;
    bool wait_log(const std::string& needle, std::chrono::milliseconds limit = std::chrono::seconds(10)) const;

protected:
    // The folder of the file, for scratch files of the test's.
    const std::string& dir() const { return dir_; }

private:
    void stop();

    std::string dir_;
    std::string file_;
    std::string error_;
    pid_t pid_ = -1;
};

}  // namespace velkor::test
