// velkor's own frame CSV as a recording: "column,time_us,code,volts", one
// row per column; the volts are the samples, the step of time_us their period.
#include <charconv>
#include <cmath>
#include <limits>
#include <string_view>

#include "formats/framecsv.h"

namespace velkor::plat {
namespace {

constexpr std::string_view header = frame_csv_header;

// Reads the text before the next comma as a number and cuts both off row, so that successive calls
// walk along the columns. After the last column row is left empty, and a further call fails.
template <typename T>
bool field(std::string_view& row, T& out) {
    size_t comma = row.find(',');
    std::string_view f = row.substr(0, comma);
    row = comma == std::string_view::npos ? std::string_view() : row.substr(comma + 1);
    if (f.empty()) return false;
    auto [end, ec] = std::from_chars(f.data(), f.data() + f.size(), out);
    // The number must fill the field: "12x" parses as 12 but stops short of the end, and is
    // refused.
    return ec == std::errc() && end == f.data() + f.size();
}

struct Row {
    long column = 0;
    long long time_us = 0;
    int code = 0;
    double volts = 0;
};

bool parse_row(std::string_view text, Row& r) {
    bool ok = field(text, r.column) && field(text, r.time_us) && field(text, r.code);
    // What is left must be the volts alone: a comma here means a fifth column, even an empty one.
    size_t comma = text.find(',');
    if (!ok || comma != std::string_view::npos) return false;
    // Volts a float cannot hold (or none at all: nan, inf) are no sample.
    return field(text, r.volts) && std::fabs(r.volts) <= double(std::numeric_limits<float>::max());
}

}  // namespace

std::optional<Recording> read_scope_csv(Bytes file, std::string& error) {
    std::string_view text(reinterpret_cast<const char*>(file.data()), file.size());
    // A spreadsheet saving as "CSV UTF-8" puts a byte-order mark first.
    if (text.starts_with("\xEF\xBB\xBF")) text.remove_prefix(3);
    Recording rec;
    long long last = 0, step = 0;
    size_t line_no = 0;
    while (!text.empty()) {
        size_t nl = text.find('\n');
        std::string_view line = text.substr(0, nl);
        text = nl == std::string_view::npos ? std::string_view() : text.substr(nl + 1);
        if (line.ends_with('\r')) line.remove_suffix(1);
        if (++line_no == 1) {
            if (line != header) {
                error = std::string(bad::unknown) + ": its first line is not " + std::string(header);
                return std::nullopt;
            }
            continue;
        }
        // Reached with one blank line at the very end; a blank line with more text after it is
        // refused as a row.
        if (line.empty() && text.empty()) break;  // the last line's newline
        Row r;
        if (!parse_row(line, r)) {
            error = std::string(bad::unknown) + ": line " + std::to_string(line_no) + " is not a row of " +
                    std::string(header);
            return std::nullopt;
        }
        long long gap = 0;
        bool wraps = __builtin_sub_overflow(r.time_us, last, &gap);
        // The second row sets the step and each later row must repeat it: times -100, -50, 0 give
        // 50, and a next row at 60 is refused. The first row's gap, taken from 0, is not used.
        if (rec.samples.size() == 1) step = gap;
        if (!rec.samples.empty() && (wraps || gap != step)) {
            error = std::string(bad::unknown) + ": time_us is not evenly spaced at line " + std::to_string(line_no);
            return std::nullopt;
        }
        if (rec.samples.size() >= max_recording_samples) {
            error = "more than " + std::to_string(max_recording_samples) + " samples";
            return std::nullopt;
        }
        last = r.time_us;
        rec.samples.push_back(float(r.volts));
    }
    if (rec.samples.empty()) {
        error = bad::no_samples;
        return std::nullopt;
    }
    if (rec.samples.size() == 1) {
        error = bad::no_rate;  // one row has no step
        return std::nullopt;
    }
    // Equal or evenly falling times pass the spacing test above, so the step's sign is checked
    // here.
    if (step == 0) {
        error = bad::zero_rate;
        return std::nullopt;
    }
    if (step < 0) {
        error = std::string(bad::unknown) + ": time_us runs backwards";
        return std::nullopt;
    }
    // One sample every step microseconds: a step of 50 is 20000 samples a second.
    rec.rate_samples = 1;
    rec.rate_per_us = uint64_t(step);
    return rec;
}

}  // namespace velkor::plat
