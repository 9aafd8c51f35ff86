// A presenter that keeps every readout the status line showed, once each in
// the order shown.
#pragma once

#include <string>
#include <vector>

#include "headless/headless.h"
#include "services/run/run.h"

namespace velkor::test {

class Readouts : public plat::HeadlessPresenter {
public:
    void present(const plat::Pc& pc, const plat::Run& run) override {
        HeadlessPresenter::present(pc, run);
        if (!run.status.readout.empty() && (shown.empty() || shown.back() != run.status.readout))
            shown.push_back(run.status.readout);
    }
    std::vector<std::string> shown;
};

}  // namespace velkor::test
