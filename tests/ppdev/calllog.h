// What the device was asked, one line a call, in order: the record of which
// calls a program makes. The same call repeated in a row is one line with a
// count, so that a capture's thousands of accesses stay readable.
#pragma once

#include <cstdint>
#include <cstdio>
#include <mutex>
#include <string>

namespace velkor::ppdev {

class CallLog {
public:
    // An empty path logs nothing.
    explicit CallLog(const std::string& path);
    ~CallLog();
    CallLog(const CallLog&) = delete;
    CallLog& operator=(const CallLog&) = delete;

    bool ok() const { return ok_; }
    // "<t_us> file<N> <what>".
    void call(uint64_t t_us, uint64_t file, const std::string& what);
    // A line of its own ("ready", what the unit took).
    void note(const std::string& line);
    void flush();

private:
    void end_run();

    std::mutex m_;
    std::FILE* out_ = nullptr;
    bool ok_ = true;
    std::string last_;  // the call being counted, without its time
    uint64_t repeats_ = 0;
};

}  // namespace velkor::ppdev
