// A list of names as one error line or help text says it: "a, b or c".
#pragma once

#include <string>
#include <string_view>

namespace velkor::plat {

// Names drawn from a table of rows that each carry a name.
template <class Rows, class Name>
std::string or_list(const Rows& rows, Name name, std::string_view last = {}) {
    std::string out;
    size_t n = std::size(rows) + (last.empty() ? 0 : 1), i = 0;
    auto add = [&](std::string_view word) {
        if (i > 0) out += i + 1 == n ? " or " : ", ";
        out += word;
        ++i;
    };
    for (const auto& row : rows) add(name(row));
    if (!last.empty()) add(last);
    return out;
}

}  // namespace velkor::plat
