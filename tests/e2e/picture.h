// What a person sees of the scope's picture in a terminal.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "e2e/tmux.h"

namespace velkor::test {

// Braille cells with a dot on a row (U+2801..U+28FF, three bytes each);
// text drawn as characters does not count.
inline int inked(const std::string& row) {
    int n = 0;
    for (size_t i = 0; i + 2 < row.size(); ++i) {
        auto b0 = uint8_t(row[i]), b1 = uint8_t(row[i + 1]), b2 = uint8_t(row[i + 2]);
        if (b0 == 0xE2 && b1 >= 0xA0 && b1 <= 0xA3 && !(b1 == 0xA0 && b2 == 0x80)) ++n;
    }
    return n;
}

// Whether a trace stands: the graticule alone puts 16 marks on a row.
inline bool has_trace(const Tmux& t) {
    for (const std::string& row : t.screen())
        if (inked(row) > 16) return true;
    return false;
}

// Waits until a trace stands; false on timeout. Call once the scope's header
// shows: the menu's rows would pass for a trace.
inline bool wait_trace(const Tmux& t) {
    for (int i = 0; i < 250; ++i) {
        if (has_trace(t)) return true;
        t.wait_for("\x01", std::chrono::milliseconds(20));
    }
    return false;
}

// From the menu: SINGLE at F2, the scope at F7, and its first trace.
inline testing::AssertionResult single_trace(Tmux& t) {
    t.keys("F2");
    if (!t.wait_for("SCOPE mode : SINGLE")) return testing::AssertionFailure() << "no SINGLE on the menu\n" << t.text();
    t.keys("F7");
    if (!t.wait_for("MODE sing")) return testing::AssertionFailure() << "no scope\n" << t.text();
    if (!wait_trace(t)) return testing::AssertionFailure() << "no trace\n" << t.text();
    return testing::AssertionSuccess();
}

}  // namespace velkor::test
