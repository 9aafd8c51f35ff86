#include "port/sim/simfactory.h"

#include "port/sim/recordfile.h"
#include "port/sim/recording.h"

namespace velkor::plat {

std::shared_ptr<const SignalSource> make_signal_source(const SignalInput& input, const FormatTable& formats,
                                                       std::string& error) {
    if (const auto* spec = std::get_if<SignalSpec>(&input)) return std::make_shared<Generator>(*spec);
    const auto& replay = std::get<ReplaySpec>(input);
    auto rec = load_recording(formats, replay.path, error);
    if (!rec) return nullptr;
    return std::make_shared<Replay>(std::move(*rec), replay.loop, replay.amp_v, replay.offset_v);
}

std::unique_ptr<SimUnit> make_sim_unit(const SignalInput& input, RangeSwitch range, const FormatTable& formats,
                                       std::string& error) {
    auto source = make_signal_source(input, formats, error);
    if (!source) return nullptr;
    return std::make_unique<SimUnit>(std::move(source), range);
}

}  // namespace velkor::plat
