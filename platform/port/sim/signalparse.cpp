/*
 * Turns the text of --signal and --range into the specs the simulator is built from. A --signal
 * text is cut at its commas: the first part picks the generator or the recording, and the rest are
 * key=value settings laid over the spec's defaults. parse_input looks at the prefix to choose the
 * parser. The first fault ends a parse with an empty result and one line in error; on success
 * error is left untouched.
 */
#include "port/sim/signalparse.h"

#include <charconv>
#include <cmath>
#include <string_view>
#include <vector>

#include "wordlist.h"

namespace velkor::plat {
namespace {

// The number must fill the whole text: "1.5" passes, while "1.5V", " 1.5" and "+1.5" fail.
// from_chars also reads "inf" and "nan", so the last test is what turns those away. out may have
// been written even when this returns false.
bool number(std::string_view text, double& out) {
    if (text.empty()) return false;
    auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), out);
    return ec == std::errc() && end == text.data() + text.size() && std::isfinite(out);
}

// Gives at least one part, so callers may use parts[0] unchecked. Empty parts are kept: "a,,b"
// gives "a", "" and "b". The views point into the caller's text, which must outlive them.
std::vector<std::string_view> split(std::string_view text) {
    std::vector<std::string_view> parts;
    for (std::string_view rest = text;;) {
        size_t comma = rest.find(',');
        parts.push_back(rest.substr(0, comma));
        if (comma == std::string_view::npos) break;
        rest.remove_prefix(comma + 1);
    }
    return parts;
}

constexpr std::string_view file_key = "file=";

}  // namespace

bool is_replay(const std::string& text) { return text.starts_with(file_key); }

std::optional<SignalSpec> parse_signal(const std::string& text, std::string& error) {
    SignalSpec s;
    if (text.empty()) return s;
    std::vector<std::string_view> parts = split(text);
    const WaveName* kind = nullptr;
    for (const WaveName& k : wave_names) {
        if (k.name == parts[0]) kind = &k;
    }
    if (!kind) {
        error = "bad --signal kind: '" + std::string(parts[0]) + "' (" +
                or_list(wave_names, [](const WaveName& k) { return k.name; }, "file=PATH") + ")";
        return std::nullopt;
    }
    s.kind = kind->wave;
    for (size_t n = 1; n < parts.size(); ++n) {
        std::string_view item = parts[n];
        size_t eq = item.find('=');
        std::string_view key = item.substr(0, eq);
        // Points at the member of s the key names; still null after the chain means the key is
        // unknown.
        double* field = nullptr;
        bool signed_ok = false;
        if (key == "freq") field = &s.freq_hz;
        else if (key == "amp") field = &s.amp_v;
        else if (key == "offset") {
            field = &s.offset_v;
            signed_ok = true;
        }
        else if (key == "noise") field = &s.noise_v;
        // Without an '=' the key is the whole item, so a bare "freq" finds its field and only the
        // second test rejects it.
        if (!field || eq == std::string_view::npos) {
            error = "bad --signal key: '" + std::string(item) + "' (freq=HZ, amp=V, offset=V or noise=V)";
            return std::nullopt;
        }
        std::string_view val = item.substr(eq + 1);
        double v = 0;
        // Only offset may be negative. A key given twice passes, and the later value stands.
        if (!number(val, v) || (!signed_ok && v < 0)) {
            error = "bad --signal number for " + std::string(key) + ": '" + std::string(val) + "'";
            return std::nullopt;
        }
        *field = v;
    }
    return s;
}

std::optional<ReplaySpec> parse_replay(const std::string& text, std::string& error) {
    // The text must start with file_key, which is_replay tells: the prefix is cut off by length,
    // without a check.
    std::vector<std::string_view> parts = split(std::string_view(text).substr(file_key.size()));
    ReplaySpec r;
    r.path = parts[0];
    if (r.path.empty()) {
        error = "bad --signal file: no path after file=";
        return std::nullopt;
    }
    for (size_t n = 1; n < parts.size(); ++n) {
        std::string_view item = parts[n];
        size_t eq = item.find('=');
        std::string_view key = item.substr(0, eq);
        if (eq == std::string_view::npos || (key != "loop" && key != "amp" && key != "offset")) {
            error = "bad --signal key: '" + std::string(item) + "' (loop=0|1, amp=V or offset=V)";
            return std::nullopt;
        }
        std::string_view val = item.substr(eq + 1);
        // loop takes a flag, not a number, so it is settled here and skips the number parsing
        // below.
        if (key == "loop") {
            if (val != "0" && val != "1") {
                error = "bad --signal value for loop: '" + std::string(val) + "' (0 or 1)";
                return std::nullopt;
            }
            r.loop = val == "1";
            continue;
        }
        double v = 0;
        if (!number(val, v) || (key == "amp" && v < 0)) {
            error = "bad --signal number for " + std::string(key) + ": '" + std::string(val) + "'";
            return std::nullopt;
        }
        (key == "amp" ? r.amp_v : r.offset_v) = v;
    }
    return r;
}

std::optional<RangeSwitch> parse_range(const std::string& text, std::string& error) {
    if (text.empty()) return RangeSwitch::V2_4;
    for (const RangeName& r : range_names) {
        if (r.name == text) return r.range;
    }
    error = "bad value for --range: " + text + " (" +
            or_list(range_names, [](const RangeName& r) { return r.name; }) + ")";
    return std::nullopt;
}

std::optional<SignalInput> parse_input(const std::string& text, std::string& error) {
    if (is_replay(text)) {
        // A failed parse falls through to the empty return at the end, with error already filled
        // in.
        if (auto r = parse_replay(text, error)) return *r;
    } else if (auto s = parse_signal(text, error)) {
        return *s;
    }
    return std::nullopt;
}

}  // namespace velkor::plat
