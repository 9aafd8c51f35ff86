#include "remote/scpiparse.h"

#include <cctype>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <optional>
#include <string>

namespace velkor::plat::scpi {
namespace {

bool is_alpha(char c) { return std::isalpha(static_cast<unsigned char>(c)) != 0; }
bool is_digit(char c) { return c >= '0' && c <= '9'; }
bool is_word(char c) { return is_alpha(c) || is_digit(c) || c == '_'; }
bool is_space(char c) { return c == ' ' || c == '\t'; }

std::string upper(std::string_view s) {
    std::string out(s);
    for (char& c : out) c = char(std::toupper(static_cast<unsigned char>(c)));
    return out;
}

// What a client typed, cut short and made printable, for an error's info.
std::string shown(std::string_view s) {
    constexpr size_t most = 40;
    std::string out;
    for (char c : s.substr(0, most)) out += c >= 0x20 && c < 0x7f ? c : '?';
    if (s.size() > most) out += "...";
    return out;
}

struct Token {
    enum class Kind { Number, Word, String };
    Kind kind;
    std::string_view text;  // the whole token
    double value = 0;  // Number: the mantissa and exponent
    std::string_view suffix = {};
};

class Reader {
public:
    explicit Reader(std::string_view line) : s_(line) {}

    Parsed run() {
        for (;;) {
            skip_space();
            if (at_end()) break;
            if (peek() == ';') {  // an empty command: nothing to do
                ++i_;
                continue;
            }
            if (!unit()) return std::move(out_);
            skip_space();
            if (at_end()) break;
            if (peek() != ';') return fail(err::syntax, "unexpected " + shown(s_.substr(i_)));
            ++i_;
        }
        return std::move(out_);
    }

private:
    std::string_view s_;
    size_t i_ = 0;
    Parsed out_;
    std::vector<std::string_view> path_;  // the nodes a relative header continues from

    bool at_end() const { return i_ >= s_.size(); }
    char peek() const { return s_[i_]; }
    void skip_space() {
        while (!at_end() && is_space(peek())) ++i_;
    }

    Parsed fail(int code, std::string info) {
        out_.error = {code, std::move(info)};
        return std::move(out_);
    }
    bool failed(int code, std::string info) {
        out_.error = {code, std::move(info)};
        return false;
    }

    std::string_view mnemonic() {
        size_t start = i_;
        if (!at_end() && is_alpha(peek())) {
            while (!at_end() && is_word(peek())) ++i_;
        }
        return s_.substr(start, i_ - start);
    }

    // One command: its header, then its parameters.
    bool unit() {
        size_t start = i_;
        std::vector<std::string_view> typed;
        bool common = peek() == '*';
        if (common) {
            ++i_;
            std::string_view m = mnemonic();
            if (m.empty()) return failed(err::syntax, "a header after '*'");
            typed.push_back(s_.substr(start, i_ - start));
        } else {
            bool absolute = peek() == ':';
            if (absolute) ++i_;
            else typed = path_;
            for (;;) {
                std::string_view m = mnemonic();
                if (m.empty()) return failed(err::syntax, "bad header " + shown(s_.substr(start)));
                typed.push_back(m);
                if (at_end() || peek() != ':') break;
                ++i_;
            }
        }
        bool query = !at_end() && peek() == '?';
        if (query) ++i_;
        std::string_view header = s_.substr(start, i_ - start);
        if (!at_end() && !is_space(peek()) && peek() != ';')
            return failed(err::syntax, "unexpected " + shown(s_.substr(i_)) + " after the header");

        const Spec* spec = find_header(typed);
        if (!spec) return failed(err::undefined_header, shown(header));
        if (!common) path_.assign(typed.begin(), typed.end() - 1);
        if (query && !spec->answers) return failed(err::command, shown(header) + " has no query form");
        if (!query && !spec->sets) return failed(err::command, shown(header) + " is a query only");

        std::vector<Token> params;
        if (!parameters(params)) return false;
        Command c{.id = spec->id, .query = query};
        if (query) {
            if (params.empty()) {
                out_.commands.push_back(c);
                return true;
            }
            // A numeric setting's bounds may be asked for: ACQ:PER? MAX.
            const Param& p = spec->param;
            if (params.size() == 1 && params[0].kind == Token::Kind::Word && p.kind == Param::Kind::Number) {
                if (auto v = bound_word(p, params[0].text)) {
                    c.number = *v;
                    c.bound = true;
                    out_.commands.push_back(c);
                    return true;
                }
            }
            return failed(err::param_not_allowed, shown(header) + " takes no parameter");
        }
        const Param& p = spec->param;
        if (p.kind == Param::Kind::None) {
            if (!params.empty()) return failed(err::param_not_allowed, shown(header) + " takes no parameter");
        } else {
            if (params.empty()) return failed(err::missing_param, shown(header) + " needs a parameter");
            if (params.size() > 1) return failed(err::param_not_allowed, shown(header) + " takes one parameter");
            if (!value(p, params[0], c)) return false;
        }
        out_.commands.push_back(c);
        return true;
    }

    // Parameters up to the ';' or the end, after the space that follows the
    // header.
    bool parameters(std::vector<Token>& into) {
        skip_space();
        if (at_end() || peek() == ';') return true;
        for (;;) {
            skip_space();
            if (at_end() || peek() == ';' || peek() == ',') return failed(err::syntax, "an empty parameter");
            Token t{};
            if (!token(t)) return false;
            into.push_back(t);
            skip_space();
            if (at_end() || peek() == ';') return true;
            if (peek() != ',') return failed(err::syntax, "unexpected " + shown(s_.substr(i_)));
            ++i_;
        }
    }

    bool token(Token& t) {
        size_t start = i_;
        char c = peek();
        if (c == '"' || c == '\'') {
            ++i_;
            for (;;) {
                if (at_end()) return failed(err::syntax, "an unclosed string");
                if (peek() == c) {
                    ++i_;
                    if (at_end() || peek() != c) break;  // a doubled quote stands for one
                }
                ++i_;
            }
            t = {Token::Kind::String, s_.substr(start, i_ - start)};
            return true;
        }
        if (is_alpha(c)) {
            t = {Token::Kind::Word, mnemonic()};
            return true;
        }
        if (is_digit(c) || c == '+' || c == '-' || c == '.') return number(t);
        return failed(err::syntax, "unexpected " + shown(s_.substr(i_)));
    }

    // Decimal numeric data, with an optional suffix after it.
    bool number(Token& t) {
        size_t start = i_;
        if (peek() == '+' || peek() == '-') ++i_;
        size_t digits = 0;
        while (!at_end() && is_digit(peek())) ++i_, ++digits;
        if (!at_end() && peek() == '.') {
            ++i_;
            while (!at_end() && is_digit(peek())) ++i_, ++digits;
        }
        if (digits == 0) return failed(err::numeric_data, "not a number: " + shown(s_.substr(start)));
        // An exponent: E, then digits (ES, EV... would be a suffix).
        if (!at_end() && (peek() == 'e' || peek() == 'E')) {
            size_t j = i_ + 1;
            if (j < s_.size() && (s_[j] == '+' || s_[j] == '-')) ++j;
            if (j < s_.size() && is_digit(s_[j])) {
                while (j < s_.size() && is_digit(s_[j])) ++j;
                i_ = j;
            }
        }
        std::string text;
        for (char ch : s_.substr(start, i_ - start)) {
            if (ch != '+') text += ch;
        }
        double v = 0;
        auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), v);
        if (end != text.data() + text.size() || (ec != std::errc() && ec != std::errc::result_out_of_range))
            return failed(err::numeric_data, "not a number: " + shown(s_.substr(start, i_ - start)));
        if (ec == std::errc::result_out_of_range) v = std::abs(v) < 1 ? 0 : HUGE_VAL;
        t = {Token::Kind::Number, s_.substr(start, i_ - start), v};
        size_t before = i_;
        skip_space();
        if (!at_end() && is_alpha(peek())) {
            t.suffix = mnemonic();
        } else {
            i_ = before;
        }
        return true;
    }

    static std::optional<double> bound_word(const Param& p, std::string_view w) {
        if (p.has_min_max && mnemonic_matches("MINimum", w)) return p.min;
        if (p.has_min_max && mnemonic_matches("MAXimum", w)) return p.max;
        if (p.has_def && mnemonic_matches("DEFault", w)) return p.def;
        return std::nullopt;
    }

    // A suffix's factor to the unit: 5mV is 0.005 V, 1ms is 1000 us.
    bool scale(const Param& p, const Token& t, double& v) {
        if (t.suffix.empty()) return true;
        std::string s = upper(t.suffix);
        double f = 0;
        if (p.unit == Unit::Volt) {
            f = s == "V" ? 1 : s == "MV" ? 1e-3 : s == "UV" ? 1e-6 : s == "KV" ? 1e3 : 0;
        } else if (p.unit == Unit::MicroSecond) {
            f = s == "US" ? 1 : s == "MS" ? 1e3 : s == "S" ? 1e6 : s == "NS" ? 1e-3 : 0;
        } else {
            return failed(err::suffix_not_allowed, shown(t.text) + " " + shown(t.suffix));
        }
        if (f == 0) return failed(err::invalid_suffix, shown(t.suffix));
        v *= f;
        return true;
    }

    bool value(const Param& p, const Token& t, Command& c) {
        if (t.kind == Token::Kind::String) return failed(err::data_type, "a string where " + want(p) + " goes");
        if (p.kind == Param::Kind::Choice) {
            if (t.kind != Token::Kind::Word) return failed(err::data_type, shown(t.text) + " where " + want(p) + " goes");
            for (size_t i = 0; i < p.choices.size(); ++i) {
                if (mnemonic_matches(p.choices[i], t.text)) {
                    c.choice = int(i);
                    return true;
                }
            }
            return failed(err::illegal_value, shown(t.text) + " is not " + want(p));
        }
        double v = t.value;
        if (t.kind == Token::Kind::Word) {
            auto b = bound_word(p, t.text);
            if (!b) return failed(err::illegal_value, shown(t.text) + " is not " + want(p));
            v = *b;
        } else if (!scale(p, t, v)) {
            return false;
        }
        if (p.whole) v = std::round(v);
        if (!(v >= p.min && v <= p.max)) return failed(err::out_of_range, shown(t.text) + " is outside " + bounds(p));
        c.number = v;
        return true;
    }

    static std::string want(const Param& p) {
        if (p.kind == Param::Kind::Choice) {
            std::string s;
            for (size_t i = 0; i < p.choices.size(); ++i) s += (i ? (i + 1 == p.choices.size() ? " or " : ", ") : "") + upper(p.choices[i]);
            return s;
        }
        std::string s = "a number";
        if (p.has_min_max) s += ", MIN, MAX";
        if (p.has_def) s += " or DEF";
        return s;
    }

    static std::string bounds(const Param& p) {
        char b[64];
        std::snprintf(b, sizeof b, "%g to %g%s", p.min, p.max, p.unit == Unit::MicroSecond ? " us" : "");
        return b;
    }
};

}  // namespace

Parsed parse_line(std::string_view line) { return Reader(line).run(); }

}  // namespace velkor::plat::scpi
