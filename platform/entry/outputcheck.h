// The start looks at where each output of the run (the wire trace, the
// voltmeter log) will go before anything on disk changes: only once every
// check of the start has passed are files created or cut (a refused run
// leaves the previous trace as it was). A FIFO or a pipe needs its reader
// there now; the check keeps it open until the output has opened it too, so
// that the reader never sees the end of its input in between.
#pragma once

#include <string>
#include <vector>

namespace velkor::plat {

class HeldOutputs {
public:
    HeldOutputs() = default;
    ~HeldOutputs() { release(); }
    HeldOutputs(const HeldOutputs&) = delete;
    HeldOutputs& operator=(const HeldOutputs&) = delete;

    enum class Verdict { Fits, Refused, InUse };
    // Refused, with why, when path cannot take the output: its folder is
    // missing or closed to us, it is a directory, a FIFO with no reader, or
    // a file we may not write; InUse, with why naming the holder, when
    // another run writes that file.
    Verdict check(const std::string& path, std::string& why);
    // Once the outputs have opened their files.
    void release();

private:
    std::vector<int> fds_;
};

}  // namespace velkor::plat
