// The PC's port between the program's registers and a device's pins.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "port/lpt.h"

namespace velkor::test {
namespace {

using plat::Lpt;

// A device that shows fixed pin levels and keeps what reached it.
class Pins : public plat::PortDevice {
public:
    uint8_t levels = 0;
    std::vector<std::pair<uint16_t, uint8_t>> seen;
    std::vector<uint16_t> asked;
    void data_pins(uint16_t base, uint8_t v, uint64_t) override { seen.push_back({base, v}); }
    uint8_t status_pins(uint16_t base, uint64_t) override {
        asked.push_back(base);
        return levels;
    }
    const char* name() const override { return "pins"; }
};

struct StatusCase {
    uint8_t pins;  // levels the device drives (bits 3..7)
    uint8_t reg;   // what the program reads at base + 1
};

std::string hex_name(const testing::TestParamInfo<StatusCase>& i) {
    char s[16];
    std::snprintf(s, sizeof s, "pins_%02x", unsigned(i.param.pins));
    return s;
}

class StatusRegister : public testing::TestWithParam<StatusCase> {};

TEST_P(StatusRegister, InvertsBusyAndReadsTheBitsWithoutPinsAsOne) {
    Pins dev;
    Lpt port(dev);
    dev.levels = GetParam().pins;
    EXPECT_EQ(port.read(0x379, 0), GetParam().reg);
    EXPECT_EQ(dev.asked, std::vector<uint16_t>{0x378});
    EXPECT_EQ(Lpt::status_pins(GetParam().reg), GetParam().pins & 0xF8) << "and back";
}

INSTANTIATE_TEST_SUITE_P(Lpt, StatusRegister,
                         testing::Values(StatusCase{0x00, 0x87},   // every pin low: BUSY reads 1
                                         StatusCase{0x80, 0x07},   // BUSY high reads 0
                                         StatusCase{0xF8, 0x7F},   // all high: an empty port
                                         StatusCase{0x08, 0x8F},   // handshake high only
                                         StatusCase{0x70, 0xF7},   // ERROR low, SELECT, PE, ACK high
                                         StatusCase{0x07, 0x87}),  // no pins 0..2 to drive
                         hex_name);

struct AddressCase {
    const char* name;
    uint16_t address;
    bool reaches;  // a write there reaches the device's data pins
    int reads;     // -1: the status pins; else the value read
};

class Decode : public testing::TestWithParam<AddressCase> {};

TEST_P(Decode, DataAtBaseStatusAtBasePlusOneElseAnIdleBus) {
    Pins dev;
    dev.levels = 0x50;
    Lpt port(dev);
    const AddressCase& c = GetParam();
    port.write(c.address, 0x5A, 7);
    EXPECT_EQ(dev.seen.size(), c.reaches ? 1u : 0u);
    if (c.reaches) {
        EXPECT_EQ(dev.seen[0], (std::pair<uint16_t, uint8_t>{c.address, 0x5A}));
    }
    uint8_t r = port.read(c.address, 8);
    if (c.reads < 0) EXPECT_EQ(r, Lpt::status_register(0x50));
    else EXPECT_EQ(r, c.reads);
}

INSTANTIATE_TEST_SUITE_P(Lpt, Decode,
                         testing::Values(AddressCase{"lpt1_data_reads_its_latch", 0x378, true, 0x5A},
                                         AddressCase{"lpt2_data_reads_its_latch", 0x278, true, 0x5A},
                                         AddressCase{"mono_card_data", 0x3BC, true, 0x5A},
                                         AddressCase{"lpt1_status", 0x379, false, -1},
                                         AddressCase{"lpt2_status", 0x279, false, -1},
                                         AddressCase{"lpt1_control_left_alone", 0x37A, false, Lpt::idle_bus},
                                         AddressCase{"no_port_there", 0x300, false, Lpt::idle_bus},
                                         AddressCase{"no_port_status", 0x301, false, Lpt::idle_bus}),
                         [](const testing::TestParamInfo<AddressCase>& i) { return std::string(i.param.name); });

TEST(Lpt, ResetPutsTheLatchBackAsAtPowerOnWithoutTellingTheDevice) {
    Pins dev;
    Lpt port(dev);
    EXPECT_EQ(port.read(0x378, 0), Lpt::power_on_data);
    port.write(0x378, 0x5A, 1);
    port.reset();
    EXPECT_EQ(port.read(0x378, 2), Lpt::power_on_data);
    EXPECT_EQ(dev.seen.size(), 1u) << "the pins change only when the PC writes";
}

TEST(Lpt, AnotherDeviceTakesOverTheSamePort) {
    Pins a, b;
    a.levels = 0x00;
    b.levels = 0xF8;
    Lpt port(a);
    EXPECT_EQ(port.read(0x379, 0), 0x87);
    port.attach(b);
    EXPECT_EQ(port.read(0x379, 1), 0x7F);
    EXPECT_STREQ(port.name(), "pins");
}

}  // namespace
}  // namespace velkor::test
