// Any bytes as a line a client sent: the parser gives known errors only,
// every command it gives is one its header allows with a parameter in its
// bounds, and the commands it took, written out again in their short forms,
// read back as the same commands.
#include <cctype>
#include <cstdio>
#include <string>
#include <string_view>

#include "fuzz/target.h"
#include "remote/scpiparse.h"

using namespace velkor::plat::scpi;

namespace {

const Spec& spec_of(const Command& c) {
    for (const Spec& s : tree()) {
        if (s.id == c.id) return s;
    }
    FUZZ_REQUIRE(!"a command of no header");
    __builtin_unreachable();
}

// "SYST:ERR?": every node that is not optional, in its short form.
std::string short_header(const Spec& s) {
    std::string out;
    bool optional = false;
    for (char ch : s.header) {
        if (ch == '[') optional = true;
        else if (ch == ']') optional = false;
        else if (!optional && !std::islower(static_cast<unsigned char>(ch))) out += ch;
    }
    return out;
}

std::string written(const Command& c) {
    const Spec& s = spec_of(c);
    std::string out;
    if (s.header[0] != '*') out += ':';
    out += short_header(s);
    if (c.query) out += '?';
    if (c.bound) {
        out += c.number == s.param.min ? " MIN" : c.number == s.param.max ? " MAX" : " DEF";
        return out;
    }
    if (c.query) return out;
    if (s.param.kind == Param::Kind::Number) {
        char n[40];
        std::snprintf(n, sizeof n, " %.17g", c.number);
        out += n;
    } else if (s.param.kind == Param::Kind::Choice) {
        out += ' ';
        out += short_header({c.id, s.param.choices[size_t(c.choice)], true, false});
    }
    return out;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string_view line(reinterpret_cast<const char*>(data), size);
    const Parsed p = parse_line(line);
    FUZZ_REQUIRE(error_text(p.error.code) != "Error");
    for (char ch : error_reply(p.error)) FUZZ_REQUIRE(ch >= 0x20 && ch < 0x7f);

    std::string again;
    for (const Command& c : p.commands) {
        const Spec& s = spec_of(c);
        FUZZ_REQUIRE(c.query ? s.answers : s.sets);
        FUZZ_REQUIRE(!c.bound || c.query);
        if (!c.query && s.param.kind == Param::Kind::Number) {
            FUZZ_REQUIRE(c.number >= s.param.min && c.number <= s.param.max);
        }
        if (!c.query && s.param.kind == Param::Kind::Choice) {
            FUZZ_REQUIRE(c.choice >= 0 && size_t(c.choice) < s.param.choices.size());
        }
        if (!again.empty()) again += ';';
        again += written(c);
    }
    const Parsed back = parse_line(again);
    FUZZ_REQUIRE(back.error.code == err::none);
    FUZZ_REQUIRE(back.commands.size() == p.commands.size());
    for (size_t i = 0; i < p.commands.size(); ++i) {
        const Command &a = p.commands[i], &b = back.commands[i];
        FUZZ_REQUIRE(a.id == b.id && a.query == b.query && a.choice == b.choice && a.bound == b.bound);
        FUZZ_REQUIRE(a.number == b.number);
    }
    return 0;
}
