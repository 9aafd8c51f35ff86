/*
 * Builds the input first and then the unit around it, so a recording that cannot be opened yields
 * no unit, and the error text from opening it reaches the caller.
 */
#include "port/sim/simfactory.h"

#include "port/sim/recordfile.h"
#include "port/sim/recording.h"

namespace velkor::plat {

std::shared_ptr<const SignalSource> make_signal_source(const SignalInput& input, const ReplayIo& io,
                                                       std::string& error) {
    if (const auto* spec = std::get_if<SignalSpec>(&input)) return std::make_shared<Generator>(*spec);
    const auto& replay = std::get<ReplaySpec>(input);
    auto file = open_recording(*io.formats, replay.path, error);
    if (!file) return nullptr;
    // A recording that comes back with its samples held is moved into a Replay; otherwise its
    // stream goes to a StreamedReplay, the only source here that uses io.reading.
    if (file->held) return std::make_shared<Replay>(std::move(*file->held), replay.loop, replay.amp_v, replay.offset_v);
    return std::make_shared<StreamedReplay>(std::move(file->stream), replay.path, replay.loop, replay.amp_v,
                                            replay.offset_v, io.reading);
}

std::unique_ptr<SimUnit> make_sim_unit(const SignalInput& input, RangeSwitch range, const ReplayIo& io,
                                       std::string& error) {
    auto source = make_signal_source(input, io, error);
    if (!source) return nullptr;
    return std::make_unique<SimUnit>(std::move(source), range);
}

}  // namespace velkor::plat
