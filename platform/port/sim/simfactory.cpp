#include "port/sim/simfactory.h"

#include "port/sim/recordfile.h"
#include "port/sim/recording.h"
#include "port/sim/signalparse.h"
#include "port/sim/simunit.h"

namespace velkor::plat {

std::shared_ptr<const SignalSource> make_signal_source(const std::string& signal, std::string& error) {
    if (!is_replay(signal)) {
        auto s = parse_signal(signal, error);
        if (!s) return nullptr;
        return std::make_shared<Generator>(*s);
    }
    auto spec = parse_replay(signal, error);
    if (!spec) return nullptr;
    auto rec = load_recording(spec->path, error);
    if (!rec) return nullptr;
    return std::make_shared<Replay>(std::move(*rec), spec->loop, spec->amp_v, spec->offset_v);
}

std::unique_ptr<SimUnit> make_sim_unit(const std::string& signal, const std::string& range,
                                       std::string& error) {
    // The range first: a typo there is cheaper to hear about than a long read.
    auto r = parse_range(range, error);
    if (!r) return nullptr;
    auto source = make_signal_source(signal, error);
    if (!source) return nullptr;
    return std::make_unique<SimUnit>(std::move(source), *r);
}

}  // namespace velkor::plat
