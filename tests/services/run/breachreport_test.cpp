// The referee's breaches as a run with the simulated unit shows them.
#include <gtest/gtest.h>

#include "link.h"
#include "platform.h"
#include "port/sim/referee.h"
#include "port/sim/simunit.h"
#include "services/run/breachreport.h"
#include "services/run/statusline.h"
#include "settings.h"
#include "support/harness.h"

namespace velkor::test {
namespace {

TEST(BreachReport, FirstBreachStaysOnTheStatusLine) {
    Harness h;
    plat::SimUnit unit;
    h.plug(&unit);
    plat::report_breaches(h.session, unit.referee());
    unit.referee().allow(plat::Rule::Request);
    unit.referee().allow(plat::Rule::Pattern);
    makelookup();

    h.call([] {
        configvelkor(207);
        getad0();
    });
    EXPECT_EQ(h.session.status.protocol, "") << "a right program leaves it empty";
    EXPECT_EQ(plat::status_text(h.pc, h.session, " | "), "simulated unit");

    h.call([] { outportb(uint16_t(dataport), 0x7F); });  // a capture's request after a conversion
    const std::string first = "protocol: conversion request 0x7F: not 0x60";
    EXPECT_EQ(h.session.status.protocol, first);
    h.session.report.set_note("waiting");
    EXPECT_EQ(plat::status_text(h.pc, h.session, " | "), "simulated unit | " + first + " | waiting");

    h.call([] { outportb(uint16_t(dataport), 0x13); });  // a breach of another kind
    EXPECT_EQ(unit.referee().count(), 2u);
    EXPECT_EQ(h.session.status.protocol, first);
}

}  // namespace
}  // namespace velkor::test
