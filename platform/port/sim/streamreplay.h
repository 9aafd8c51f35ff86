// A recording of any length as the simulated unit's input, streamed from its
// file: a reader thread keeps a bounded window of samples ahead of the
// unit's sampling instants, so that the sampling never reads the file. At
// the end the thread is interrupted, never waited for past a bound
// (readerthread.h). The
// frames are those of the recording held whole (Replay): same positions,
// same straight line between samples.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "formats/stream.h"
#include "port/sim/readerthread.h"
#include "port/sim/source.h"
#include "reports.h"

namespace velkor::plat {

struct StreamReading {
    // Where a loss or a note of the replay is told; null: nowhere (a test
    // that looks only at the unit's input).
    Reports* reports = nullptr;
    // A paced clock waits for a sample not read yet (a seek, the first look
    // after a menu) up to half a second, standing still meanwhile, so no
    // frame is off; a file slower than that is not waited for again until
    // it catches up: the sample is held from the last one, and noted.
    // Otherwise (a virtual clock) the sampling waits for the reader as long
    // as it takes, so every run gives the same frames. A stop ends any wait.
    bool keep_pace = false;
    // Samples held around the clock; a recording that fits is read once.
    // 0: half a second of the recording, from 2^14 to 2^18 samples (64 KiB
    // to 1 MiB).
    uint64_t window = 0;
};

class StreamedReplay final : public SignalSource {
public:
    // name: how the note and the loss call the recording (its path).
    StreamedReplay(std::unique_ptr<SampleStream> stream, std::string name, bool loop, double amp, double offset,
                   StreamReading how);
    ~StreamedReplay() override;
    StreamedReplay(const StreamedReplay&) = delete;
    StreamedReplay& operator=(const StreamedReplay&) = delete;

    // As the recording's; from a loss on (a sample that cannot be read), the
    // last value given, for good.
    double volts(uint64_t t_us) const override;

private:
    struct Window;
    std::shared_ptr<Window> w_;
    std::unique_ptr<ReaderThread> reader_;
};

}  // namespace velkor::plat
