// A stand-in for the few libieee1284 calls the hardware backend makes: there
// is no parallel port here. Each test sets up the ports the library would
// find and how each behaves, and reads back what reached them.
#pragma once

#include <ieee1284.h>

#include <cstdint>
#include <string>
#include <vector>

namespace velkor::test::fake1284 {

struct Port {
    std::string name;
    unsigned long base;
    std::string file;  // empty: no device file (raw I/O, or a ppdev device that did not open)
    int open_result = E1284_OK;
    int open_errno = 0;
    bool exclusive = true;  // ppdev can be opened exclusively, /dev/port cannot
    int caps = CAP1284_RAW | CAP1284_COMPAT;
    int claim_result = E1284_OK;
    int claim_errno = 0;
};

struct Bus {
    int find_result = E1284_OK;
    std::vector<Port> ports;
    int status = 0x78;  // what ieee1284_read_status gives, IEEE 1284 sense
    // What happened, in order: "open 0x378 excl", "claim 0x378",
    // "dir 0x378 out", "data 0x378 7f", "status 0x378", "release 0x378",
    // "close 0x378", "free".
    std::vector<std::string> log;
    // Calls the real library would refuse: on a port not open or not claimed,
    // a second open, a list freed twice or never.
    std::vector<std::string> misuse;
    int lists_out = 0;
};

Bus& bus();
void reset();

// The log entries that start with the given word.
std::vector<std::string> entries(const std::string& word);

}  // namespace velkor::test::fake1284
