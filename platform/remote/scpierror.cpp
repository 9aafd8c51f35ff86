#include "remote/scpierror.h"

namespace velkor::plat::scpi {

std::string_view error_text(int code) {
    switch (code) {
    case err::none: return "No error";
    case err::command: return "Command error";
    case err::syntax: return "Syntax error";
    case err::separator: return "Invalid separator";
    case err::data_type: return "Data type error";
    case err::param_not_allowed: return "Parameter not allowed";
    case err::missing_param: return "Missing parameter";
    case err::undefined_header: return "Undefined header";
    case err::numeric_data: return "Numeric data error";
    case err::invalid_suffix: return "Invalid suffix";
    case err::suffix_not_allowed: return "Suffix not allowed";
    case err::execution: return "Execution error";
    case err::settings_conflict: return "Settings conflict";
    case err::out_of_range: return "Data out of range";
    case err::too_much_data: return "Too much data";
    case err::illegal_value: return "Illegal parameter value";
    case err::stale_data: return "Data corrupt or stale";
    case err::hardware: return "Hardware error";
    case err::queue_overflow: return "Queue overflow";
    case err::query_interrupted: return "Query INTERRUPTED";
    default: return "Error";
    }
}

std::string error_reply(const Error& e) {
    std::string text(error_text(e.code));
    if (!e.info.empty()) text += ";" + e.info;
    std::string reply = std::to_string(e.code) + ",\"";
    for (char c : text) {
        // The reply is one line of printable text, whatever a client sent.
        if (c == '"') reply += "\"\"";
        else if (c >= 0x20 && c < 0x7f) reply += c;
        else reply += '?';
    }
    return reply + "\"";
}

}  // namespace velkor::plat::scpi
