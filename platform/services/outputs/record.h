// --record DIR: every pass of the oscilloscope kept as a saved frame
// (PNG, CSV, sigrok session, a row of measurements), numbered on after the
// highest frame there, until --record-max frames, until DIR's file system
// runs low, or at the last number (services/outputs/framedir.h).
#pragma once

#include <cstdint>
#include <string>
#include <utility>

#include "formats/frame.h"
#include "formats/table.h"

namespace velkor::plat {

struct Pc;
class Reports;

class Recorder {
public:
    // Below this much free space the recording stops, before the disk is full.
    static constexpr uint64_t min_free_bytes = 64ull << 20;

    // Each frame's files encoded by formats, which outlive the recorder.
    Recorder(std::string dir, long max_frames, const FormatTable& formats)
        : dir_(std::move(dir)), max_(max_frames), formats_(formats) {}

    // The frame a pass has just drawn (on pc's graphics screen); a stop is
    // said to reports.
    void pass(const Pc& pc, Reports& reports, const FrameColumns& cols);

    bool stopped() const { return stopped_; }
    long recorded() const { return recorded_; }

private:
    void stop(Reports& reports, const std::string& why, bool lost);

    std::string dir_;
    long max_;
    const FormatTable& formats_;
    long recorded_ = 0;
    int next_ = 0;  // 0: not yet looked at the directory
    bool stopped_ = false;
};

}  // namespace velkor::plat
