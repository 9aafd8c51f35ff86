// The parser, the usage and the option list, all read from option_table().
#include "entry/options.h"

#include <string_view>

namespace velkor::plat {
namespace {

// Turns argv into an Options, and writes the option table out as help text, synopsis and
// tab-separated list. parse_options looks each argument up with find, settles its value and passes
// it to the row's own parse, which fills the Options built up so far; the first error ends the run
// through argv and drops that Options. The three writers share for_each_form, so they agree on
// which options are shown and in what order.
constexpr size_t help_column = 25;
constexpr size_t usage_width = 79;

// Words of text after what out already holds on its last line, broken so no
// line is wider than width; new lines start at indent.
void wrap(std::string& out, std::string_view text, size_t indent, size_t width) {
    // Counted from the last line break, so text already put there by the caller takes its share of
    // the width: after a head padded to help_column this starts at 25.
    size_t column = out.size() - (out.rfind('\n') == std::string::npos ? 0 : out.rfind('\n') + 1);
    bool first = true;
    while (!text.empty()) {
        size_t end = text.find(' ');
        std::string_view word = text.substr(0, end);
        text = end == std::string_view::npos ? std::string_view() : text.substr(end + 1);
        if (word.empty()) continue;
        // With column 70 and width 79, a word of 8 letters ends at 79 and stays; one of 9 goes to
        // a new line. The first word never breaks, and a word wider than the line goes out whole.
        if (!first && column + 1 + word.size() > width) {
            out += '\n';
            out.append(indent, ' ');
            column = indent;
        } else if (!first) {
            out += ' ';
            ++column;
        }
        out += word;
        column += word.size();
        first = false;
    }
}

const OptionRow* find(std::string_view name) {
    for (const OptionRow& row : option_table()) {
        // Without the test for an empty alias, an empty argument would match the first row that
        // has none.
        if (row.name == name || (!row.alias.empty() && row.alias == name)) return &row;
    }
    return nullptr;
}

// Each form of each shown option: the row, its placeholder, its help.
template <class Each>
void for_each_form(Each each) {
    for (const OptionRow& row : option_table()) {
        if (row.hidden) continue;
        each(row, row.placeholder(), std::string_view(row.help));
        for (const OptionForm& form : row.more) each(row, std::string(form.value), std::string_view(form.help));
    }
}

// An option whose value was left out, before the option that followed it.
std::string missing_value(const OptionRow& row, std::string_view next) {
    // The placeholder is cut at its first bracket or comma: FILE[,max=SIZE] gives FILE, while
    // [ADDR:]PORT and enumerated options give nothing and fall to the plain word "value".
    std::string out = "option " + std::string(row.name) + " is missing its ";
    std::string_view what = row.value.substr(0, row.value.find_first_of("[,"));
    if (what != "FILE" && what != "DIR") return out + "value: " + std::string(next) + " is an option";
    return out + std::string(what) + ": " + std::string(next) + " is an option (./" + std::string(next) +
           " names a " + (what == "DIR" ? "folder" : "file") + " of that name)";
}

std::string joined(const std::vector<std::string_view>& words, std::string_view between) {
    std::string out;
    for (std::string_view w : words) {
        if (!out.empty()) out += between;
        out += w;
    }
    return out;
}

}  // namespace

std::string OptionRow::placeholder() const {
    return values.empty() ? std::string(value) : joined(values, "|");
}

std::optional<Options> parse_options(int argc, const char* const* argv, std::string& error, bool* misuse) {
    Options o;
    // Set ahead of the loop, so the early returns need not touch it; it stays true on success too,
    // and tells something only when nothing is returned.
    if (misuse) *misuse = true;
    for (int i = 1; i < argc; ++i) {
        std::string_view a = argv[i];
        std::string value;
        bool has_value = false;
        if (a.starts_with("--")) {
            // Split at the first = alone, as values hold more of them: --signal=file=a.csv gives
            // --signal and file=a.csv.
            if (auto eq = a.find('='); eq != std::string_view::npos) {
                value = std::string(a.substr(eq + 1));
                a = a.substr(0, eq);
                has_value = true;
            }
        }
        const OptionRow* row = find(a);
        if (!row) {
            error = "unknown option: " + std::string(argv[i]);
            return std::nullopt;
        }
        if (row->flag() && has_value) {
            error = "option " + std::string(a) + " takes no value";
            return std::nullopt;
        }
        if (!row->flag()) {
            if (!has_value && i + 1 < argc) {
                // No value begins with --: that is the next option, and the
                // value was left out (./--x names a file so called).
                if (std::string_view next = argv[i + 1]; next.starts_with("--")) {
                    error = missing_value(*row, next.substr(0, next.find('=')));
                    return std::nullopt;
                }
                // Taken from the next argument, which i then skips. A single dash is let through,
                // so --trigger -0.5 works.
                value = argv[++i];
                has_value = true;
            }
            // An empty value would quietly mean "not given".
            if (!has_value || value.empty()) {
                error = "option " + std::string(a) + " needs a value";
                return std::nullopt;
            }
        }
        if (!row->parse(o, value, error)) {
            if (misuse) *misuse = !o.file_refused;
            return std::nullopt;
        }
    }
    return o;
}

std::string usage_text() {
    std::string out =
        "usage: velkor [options]\n"
        "  PC oscilloscope and voltmeter for the MORLESK VELKOR acquisition unit.\n"
        "\n";
    for_each_form([&](const OptionRow& row, const std::string& placeholder, std::string_view help) {
        std::string head = "  " + std::string(row.name) + (placeholder.empty() ? "" : " " + placeholder);
        out += head;
        // A head of up to 23 characters leaves at least two spaces before the help; from 24 on,
        // the help starts on its own line. "  --save DIR" is 12 long and gets 13 spaces.
        if (head.size() + 1 < help_column) {
            out.append(help_column - head.size(), ' ');
        } else {
            out += '\n';
            out.append(help_column, ' ');
        }
        wrap(out, help, help_column, usage_width);
        out += '\n';
    });
    return out;
}

std::string synopsis(size_t width) {
    std::string out, line = "velkor";
    for_each_form([&](const OptionRow& row, const std::string& placeholder, std::string_view) {
        std::string item(1, '[');
        item.append(row.name);
        if (!placeholder.empty()) item.append(" ").append(placeholder);
        item += ']';
        // Breaks fall between bracketed items, never inside one, so an item wider than width still
        // stands whole on its line.
        if (line.size() + 1 + item.size() > width) {
            out += line + '\n';
            line = "      ";
        }
        line += ' ' + item;
    });
    return out + line + '\n';
}

std::string option_list() {
    std::string out;
    for_each_form([&](const OptionRow& row, const std::string& placeholder, std::string_view help) {
        // Nothing is escaped: a tab or line break in a help text would upset the five fields.
        out += std::string(row.name) + '\t' + std::string(row.alias) + '\t' + placeholder + '\t' +
               joined(row.values, " ") + '\t' + std::string(help) + '\n';
    });
    return out;
}

}  // namespace velkor::plat
