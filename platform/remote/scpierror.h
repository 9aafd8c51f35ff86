// SCPI's error numbers and their standard texts, as SYSTem:ERRor? gives them:
// -113,"Undefined header;FOO". The info after the semicolon is ours.
#pragma once

#include <string>
#include <string_view>

namespace velkor::plat::scpi {

namespace err {
constexpr int none = 0;
constexpr int command = -100;
constexpr int syntax = -102;
constexpr int separator = -103;
constexpr int data_type = -104;
constexpr int param_not_allowed = -108;
constexpr int missing_param = -109;
constexpr int undefined_header = -113;
constexpr int numeric_data = -120;
constexpr int invalid_suffix = -131;
constexpr int suffix_not_allowed = -138;
constexpr int execution = -200;
constexpr int settings_conflict = -221;
constexpr int out_of_range = -222;
constexpr int too_much_data = -223;
constexpr int illegal_value = -224;
constexpr int stale_data = -230;
constexpr int hardware = -240;
constexpr int queue_overflow = -350;
constexpr int query_interrupted = -410;
}  // namespace err

struct Error {
    int code = err::none;
    std::string info;  // what was wrong, for the person reading the queue
};

// The standard text of a code ("Undefined header"); "Error" for a code we
// never give.
std::string_view error_text(int code);
// -113,"Undefined header;FOO": the text's double quotes doubled.
std::string error_reply(const Error& e);

}  // namespace velkor::plat::scpi
