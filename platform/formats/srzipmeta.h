// What a sigrok session's "version" and "metadata" members say, read as
// sigrok-cli reads them (libsigrok's session loader over GLib's key files):
// which member holds the first analog channel, its name, whether logic data
// comes first, and the sample rate.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace velkor::plat {

struct SessionMeta {
    uint64_t member = 1;                     // the channel's members: analog-1-<member>[-N]
    std::string name;                        // the channel's name
    std::optional<std::string> capturefile;  // the logic data's members, read before it
    std::optional<uint64_t> rate_hz;         // nothing: no samplerate key
};

// The first bytes of "version" name one that sigrok loads (1 or 2).
bool session_version_ok(std::string_view first_bytes);

// sigrok's size string ("200 kHz", "1.5 MHz", "3 MHZ", "+1000"...) in whole
// hertz, reckoned as sigrok reckons it; false where sigrok refuses it, or
// where it reads past the value's end.
bool parse_sizestring(std::string_view s, uint64_t& hz);

// The metadata's text; false with one line in error where sigrok does not
// load it, or where it gives no enabled analog channel to play.
bool read_session_meta(std::string_view text, SessionMeta& meta, std::string& error);

}  // namespace velkor::plat
