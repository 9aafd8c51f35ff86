// The metadata as libsigrok 0.5 loads it. GLib's key file keeps every key
// line of a group in file order, a group named twice as one, and gives a key
// named twice its last value; sigrok walks the device group's keys in that
// order, so the order counts: "total analog" makes the analog channels
// (numbered on from the logic channels that "total probes" has made so far),
// and "analogN" names and enables the first channel numbered N - 1, or fails
// the load where there is none. The first analog channel's data is read from
// analog-1-<total probes + 1> whatever its number; sigrok-cli shows it only
// when it is enabled.
#include "formats/srzipmeta.h"

#include <cerrno>
#include <charconv>
#include <climits>
#include <cmath>
#include <cstdlib>
#include <map>
#include <vector>

#include "formats/samples.h"

namespace velkor::plat {
namespace {

// These two take plain ASCII whatever the locale, and unlike std::isspace and std::isdigit they
// accept a negative char, so the bytes of UTF-8 names can be passed as they are.
bool space(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r'; }
bool digit(char c) { return c >= '0' && c <= '9'; }

// Walks the text one character at a time: the lead byte gives the number of continuation bytes,
// each of which must look like 10xxxxxx. Empty text passes.
bool valid_utf8(std::string_view s) {
    for (size_t i = 0; i < s.size();) {
        const uint8_t c = uint8_t(s[i]);
        // n counts the bytes after the lead, and 4 marks a byte that cannot lead: a stray
        // continuation byte, C0, C1, or F5 and up. E2 gives 2, so with only one byte left after it
        // the size test below refuses the text before reading past its end.
        const size_t n = c < 0x80 ? 0 : c >= 0xC2 && c < 0xE0 ? 1 : c >= 0xE0 && c < 0xF0 ? 2 : c >= 0xF0 && c < 0xF5 ? 3 : 4;
        if (n == 4 || s.size() - i <= n) return false;
        for (size_t k = 1; k <= n; ++k)
            if ((uint8_t(s[i + k]) & 0xC0) != 0x80) return false;
        i += n + 1;
    }
    return true;
}

// C's strtoull: blanks, a sign, digits; a minus negates; too large saturates.
uint64_t c_strtoull(std::string_view s, size_t& end) {
    // end is the position after the last digit, or 0 when there is no digit, even if blanks or a
    // sign came first. A minus wraps modulo 2^64: "-1" gives 2^64 - 1.
    size_t i = 0;
    while (i < s.size() && space(s[i])) ++i;
    bool minus = false;
    if (i < s.size() && (s[i] == '+' || s[i] == '-')) minus = s[i++] == '-';
    const size_t first = i;
    uint64_t v = 0;
    bool over = false;
    // Once over is set the arithmetic stops, but i still runs past the remaining digits, so end is
    // right for a saturated number too.
    for (; i < s.size() && digit(s[i]); ++i)
        over = over || __builtin_mul_overflow(v, uint64_t(10), &v) || __builtin_add_overflow(v, uint64_t(s[i] - '0'), &v);
    if (i == first) {
        end = 0;
        return 0;
    }
    end = i;
    if (over) return UINT64_MAX;
    return minus ? uint64_t(0) - v : v;
}

// GLib's reading of an integer value: strtol, then nothing but blanks, in an int.
bool key_integer(std::string_view raw, int& out) {
    size_t i = 0;
    while (i < raw.size() && space(raw[i])) ++i;
    bool minus = false;
    if (i < raw.size() && (raw[i] == '+' || raw[i] == '-')) minus = raw[i++] == '-';
    const size_t first = i;
    int64_t v = 0;
    for (; i < raw.size() && digit(raw[i]); ++i) {
        v = v * 10 + (raw[i] - '0');
        // One more than INT_MAX is let through so that "-2147483648" can still be negated below.
        // Stopping here also keeps v far from overflowing int64_t, however many digits follow.
        if (v > int64_t(INT_MAX) + 1) return false;
    }
    // Only the byte right after the digits is looked at: "8 x" reads as 8, "8x" is refused. out is
    // left alone on every refusal.
    if (raw.empty() || i == first || (i < raw.size() && !space(raw[i]))) return false;
    v = minus ? -v : v;
    if (v > INT_MAX || v < INT_MIN) return false;
    out = int(v);
    return true;
}

// GLib's reading of a string value: its escapes undone.
bool key_string(std::string_view raw, std::string& out) {
    // Leading blanks were dropped when the line was split, so a value that begins with a space has
    // to write it as \s. A lone backslash at the end or an unknown escape refuses the whole value,
    // with out then holding what came before it.
    out.clear();
    for (size_t i = 0; i < raw.size(); ++i) {
        if (raw[i] != '\\') {
            out += raw[i];
            continue;
        }
        if (++i == raw.size()) return false;
        switch (raw[i]) {
        case 's': out += ' '; break;
        case 'n': out += '\n'; break;
        case 't': out += '\t'; break;
        case 'r': out += '\r'; break;
        case '\\': out += '\\'; break;
        default: return false;
        }
    }
    return true;
}

struct Group {
    std::string name;
    std::vector<std::pair<std::string, std::string>> keys;  // every key line, in order
    // Searches from the back, so a key given twice answers with its last value; null when absent.
    // The pointer goes into keys and holds only until another line is added.
    const std::string* value(std::string_view key) const {
        for (size_t k = keys.size(); k-- > 0;)
            if (keys[k].first == key) return &keys[k].second;
        return nullptr;
    }
};

// Splits the text into groups without undoing escapes or reading numbers; that is left to
// key_string and key_integer. On a fault, groups keeps whatever was parsed before it.
bool parse_key_file(std::string_view text, std::vector<Group>& groups, std::string& error) {
    if (!valid_utf8(text)) {
        error = "its metadata is not UTF-8 text";
        return false;
    }
    // Points into groups, whose elements move when it grows. It grows only at a new group header,
    // where current is replaced in the same statement.
    Group* current = nullptr;
    while (!text.empty()) {
        size_t nl = text.find('\n');
        std::string_view line = text.substr(0, nl);
        text = nl == std::string_view::npos ? std::string_view() : text.substr(nl + 1);
        if (nl != std::string_view::npos && line.ends_with('\r')) line.remove_suffix(1);
        while (!line.empty() && space(line.front())) line.remove_prefix(1);
        if (line.empty() || line.front() == '#') continue;
        if (line.front() == '[') {
            const size_t close = line.find(']');
            // A header may have only blanks after its bracket. Anything else, such as "[a]=b",
            // falls through to the key rules, which refuse it for the brackets in its key.
            bool group = close != std::string_view::npos;
            for (size_t k = close + 1; group && k < line.size(); ++k) group = space(line[k]);
            if (group) {
                const std::string name(line.substr(1, close - 1));
                current = nullptr;
                for (Group& g : groups)
                    if (g.name == name) current = &g;
                if (!current) current = &groups.emplace_back(Group{name, {}});
                continue;
            }
        }
        const size_t eq = line.find('=');
        std::string_view key = line.substr(0, eq);
        while (!key.empty() && space(key.back())) key.remove_suffix(1);
        if (eq == std::string_view::npos || key.empty() || key.find_first_of("[]") != std::string_view::npos) {
            error = "its metadata has a line that is no key, group or comment: " + std::string(line.substr(0, 60));
            return false;
        }
        if (!current) {
            error = "its metadata does not start with a group";
            return false;
        }
        std::string_view value = line.substr(eq + 1);
        while (!value.empty() && space(value.front())) value.remove_prefix(1);
        // Duplicates are kept rather than overwritten, since read_session_meta acts on each line
        // where it stands.
        current->keys.emplace_back(std::string(key), std::string(value));
    }
    return true;
}

// A run of channels as one "total probes" or "total analog" key makes them.
struct Run {
    bool analog;
    // 0 for logic channels; for analog ones, the "total probes" value seen before this run, so
    // runs may overlap in number.
    uint64_t first_index;  // of its first channel
    uint64_t count;
};

std::string unloadable(const std::string& why) { return "sigrok does not load its metadata: " + why; }

}  // namespace

// Reads at most ten bytes and ignores what follows the number, so "2" with a line end passes.
// Empty or non-numeric bytes read as 0 and are refused.
bool session_version_ok(std::string_view first_bytes) {
    size_t end = 0;
    const uint64_t v = c_strtoull(first_bytes.substr(0, 10), end);
    return v == 1 || v == 2;
}

// A whole number, an optional fraction, an optional multiplier letter, then nothing or "Hz" in
// either case. "1 MHz" gives 1000000. A result of 0 still returns true, so the caller has to judge
// a zero rate.
bool parse_sizestring(std::string_view s, uint64_t& hz) {
    size_t at = 0;
    uint64_t size = c_strtoull(s, at);
    uint64_t multiplier = 0;
    double fraction = 0;
    bool done = false;
    while (at < s.size() && multiplier == 0 && !done) {
        switch (s[at]) {
        case ' ': break;
        case '.': {
            // sigrok reads on from where the fraction ends and then steps one
            // byte further: past the last byte, it reads outside the value.
            size_t end = at + 1;
            while (end < s.size() && digit(s[end])) ++end;
            // The exponent belongs to the fraction only when complete, with digits both before the
            // e and after it (and its sign).
            if (end < s.size() && (s[end] == 'e' || s[end] == 'E') && end > at + 1) {
                size_t e = end + 1;
                if (e < s.size() && (s[e] == '+' || s[e] == '-')) ++e;
                if (e < s.size() && digit(s[e])) {
                    while (e < s.size() && digit(s[e])) ++e;
                    end = e;
                }
            }
            if (end == at + 1) {
                end = at;  // no number: nothing taken
            } else {
                auto r = std::from_chars(s.data() + at, s.data() + end, fraction);
                // Out of range is let pass: from_chars then leaves fraction at 0.
                if (r.ec != std::errc() && r.ec != std::errc::result_out_of_range) return false;
            }
            if (end >= s.size()) return false;
            // The ++at below skips the byte after the fraction. In "1.5 kHz" that is the space, so
            // k is still seen and the rate is 1500; in "1.5kHz" it is the k itself, which leaves
            // 1.5 and a rate of 1.
            at = end;
            break;
        }
        case 'k': case 'K': multiplier = 1000ull; break;
        case 'm': case 'M': multiplier = 1000000ull; break;
        case 'g': case 'G': multiplier = 1000000000ull; break;
        case 't': case 'T': multiplier = 1000000000000ull; break;
        case 'p': case 'P': multiplier = 1000000000000000ull; break;
        case 'e': case 'E': multiplier = 1000000000000000000ull; break;
        // Cancels the ++at below, so that rest begins at this byte. At position 0 the unsigned
        // index wraps and comes straight back.
        default: done = true; --at;
        }
        ++at;
    }
    double total;
    if (multiplier > 0) {
        size *= multiplier;  // wraps, as sigrok's does
        total = double(size) + fraction * double(multiplier);
    } else {
        total = double(size) + fraction;
    }
    const std::string_view rest = at < s.size() ? s.substr(at) : std::string_view();
    if (!rest.empty() && !(rest.size() == 2 && (rest[0] | 0x20) == 'h' && (rest[1] | 0x20) == 'z')) return false;
    // Past 2^64 sigrok's conversion gives 0 on this machine's kind.
    hz = total >= 18446744073709551616.0 || !(total >= 0) ? 0 : uint64_t(total);
    return true;
}

// Parses the groups, picks the single device group, then replays its keys in file order to build
// the channel runs, and last looks for the first analog channel. meta is filled along the way, so
// after a false it may be partly set. Without a samplerate key rate_hz stays as the caller gave
// it, and a rate of 0 is not refused here.
bool read_session_meta(std::string_view text, SessionMeta& meta, std::string& error) {
    std::vector<Group> groups;
    if (!parse_key_file(text, groups, error)) {
        error = std::string(bad::unknown) + ": " + error;
        return false;
    }
    const Group* device = nullptr;
    for (const Group& g : groups) {
        // Groups of the same name are already merged, so only two differently named ones, such as
        // "device 1" and "device 2", trip the check below.
        if (g.name.compare(0, 7, "device ") != 0) continue;
        if (device) {
            error = std::string(bad::unknown) + ": its metadata holds more than one device";
            return false;
        }
        device = &g;
    }
    if (!device) {
        error = bad::no_analog;
        return false;
    }
    const Group& d = *device;
    auto fail = [&](const std::string& why) {
        error = std::string(bad::unknown) + ": " + unloadable(why);
        return false;
    };
    int total_analog = 0;
    std::string value;
    const bool has_logic = d.value("capturefile") && key_string(*d.value("capturefile"), value);
    if (has_logic) meta.capturefile = value;
    // Settled from the whole group before the walk, so a samplerate line may stand above the key
    // that makes the device.
    const bool device_made = has_logic || (d.value("total analog") && key_integer(*d.value("total analog"), total_analog) &&
                                           total_analog > 0);
    std::vector<Run> runs;
    // Keyed by run and offset because a channel number alone is not unique: every logic run starts
    // at 0 again.
    std::map<std::pair<size_t, uint64_t>, std::string> named;  // (run, channel in it) -> name
    int total_probes = 0;
    int logic = 0;
    // The channel at position n of the device's list, or numbered index.
    auto at_position = [&](uint64_t n, std::pair<size_t, uint64_t>& where) {
        // n shrinks by each run passed over, and logic and analog runs both count: after 8 probes
        // and 1 analog, position 8 is the analog channel.
        for (size_t r = 0; r < runs.size(); n -= runs[r].count, ++r)
            if (n < runs[r].count) return where = {r, n}, true;
        return false;
    };
    auto by_index = [&](uint64_t index, std::pair<size_t, uint64_t>& where) {
        for (size_t r = 0; r < runs.size(); ++r)
            if (index >= runs[r].first_index && index - runs[r].first_index < runs[r].count)
                return where = {r, index - runs[r].first_index}, true;
        return false;
    };
    for (const auto& [key, raw] : d.keys) {
        // A repeated key is acted on at each of its places, with its last value every time: "total
        // probes" given as 4 and then 8 makes two runs of 8.
        const std::string& last = *d.value(key);
        if (key == "samplerate") {
            uint64_t hz = 0;
            if (!device_made) return fail("a samplerate before any channel or capture file");
            if (!key_string(last, value) || !parse_sizestring(value, hz)) {
                error = std::string(bad::no_rate) + ": samplerate=" + last + " is not a rate sigrok reads";
                return false;
            }
            meta.rate_hz = hz;
        } else if (key == "unitsize" && has_logic) {
            int n = 0;
            if (!device_made || !key_integer(last, n) || n <= 0) return fail("unitsize=" + last);
        } else if (key == "total probes" || key == "total analog") {
            int n = 0;
            if (!device_made || !key_integer(last, n) || n < 0) return fail(key + "=" + last);
            if (n > (1 << 16)) return fail(key + "=" + last + " is more channels than can be kept");
            if (key == "total probes") {
                total_probes = n;
                logic = n;
                runs.push_back(Run{false, 0, uint64_t(n)});
            } else {
                // The number depends on what came before: after "total probes=8" the first analog
                // channel is index 8 and "analog9" names it; placed ahead of that line it is index
                // 0 and "analog1" does.
                runs.push_back(Run{true, uint64_t(total_probes), uint64_t(n)});
            }
        } else if (key.compare(0, 5, "probe") == 0 || key.compare(0, 6, "analog") == 0) {
            const bool probe = key[0] == 'p';
            size_t end = 0;
            const uint64_t n = c_strtoull(std::string_view(key).substr(probe ? 5 : 6), end);
            std::pair<size_t, uint64_t> where;
            // With no digits, or 0, n - 1 wraps to 2^64 - 1, which no run reaches, so the key is
            // refused like any other number out of range.
            if (!device_made || !(probe ? at_position(n - 1, where) : by_index(n - 1, where)))
                return fail(key + " names no channel");
            if (!key_string(last, value)) return fail(key + "=" + last);
            // An empty name is stored too: the entry being there is what counts as enabled below.
            named[where] = value;
        }
    }
    // Runs of no channels are passed over, so "total analog=0" does not hide a later analog run.
    size_t first = 0;
    while (first < runs.size() && !(runs[first].analog && runs[first].count > 0)) ++first;
    if (first == runs.size()) {
        error = bad::no_analog;
        return false;
    }
    auto name = named.find({first, 0});
    if (name == named.end()) {
        error = std::string(bad::no_analog) + ": sigrok leaves its first analog channel disabled (no analog" +
                std::to_string(runs[first].first_index + 1) + " key names it)";
        return false;
    }
    meta.name = name->second;
    // Uses the last logic count, wherever its key stood: 8 probes give 9, even when "total analog"
    // came first.
    meta.member = uint64_t(logic) + 1;
    return true;
}

}  // namespace velkor::plat
