// velkor --inspect against sigrok-cli on the crafted sessions of sessions.py:
// on each, velkor plays what sigrok reads (as many samples, the same first,
// last, lowest and highest) or both refuse it; where velkor cannot replay what
// sigrok reads, or finds the file damaged, it refuses with one line and
// status 2. And a directory claimed 4 TiB long, refused at once.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <map>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "e2e/keyvalues.h"
#include "support/pngread.h"
#include "support/referee.h"
#include "support/shell.h"

namespace velkor::test {
namespace {

// What a reader plays: count, first, last, min, max.
struct Played {
    size_t count = 0;
    double first = 0, last = 0, min = 0, max = 0;
};

std::ostream& operator<<(std::ostream& o, const std::optional<Played>& p) {
    if (!p) return o << "refused";
    return o << p->count << " samples, first " << p->first << ", last " << p->last << ", min " << p->min << ", max "
             << p->max;
}

std::optional<Played> of(const std::vector<double>& v) {
    if (v.empty()) return std::nullopt;
    return Played{v.size(), v.front(), v.back(), *std::min_element(v.begin(), v.end()),
                  *std::max_element(v.begin(), v.end())};
}

bool same(const std::optional<Played>& a, const std::optional<Played>& b) {
    if (!a || !b) return !a && !b;
    auto near = [](double x, double y) { return std::fabs(x - y) <= 1e-5 * std::max(1.0, std::fabs(y)); };
    return a->count == b->count && near(a->first, b->first) && near(a->last, b->last) && near(a->min, b->min) &&
           near(a->max, b->max);
}

// sigrok-cli's reading: -O csv, the values under the header of units, first
// column; or -O analog, the lines of the channel named.
std::optional<Played> sigrok(const std::string& path, const std::string& referee, const std::string& channel) {
    std::vector<double> v;
    if (referee == "csv") {
        ShellRun r = run_shell("sigrok-cli -i " + shell_quote(path) + " -O csv 2>/dev/null");
        if (r.status != 0) return std::nullopt;
        std::stringstream s(r.out);
        bool values = false;
        for (std::string l; std::getline(s, l);) {
            if (l.empty() || l[0] == ';') continue;
            if (!values) {
                values = l.rfind("V DC", 0) == 0;
                continue;
            }
            char* end = nullptr;
            const double x = std::strtod(l.c_str(), &end);
            if (end != l.c_str() && (*end == 0 || *end == ',')) v.push_back(x);
        }
    } else {
        // Its analog output ends on a failed assertion of GLib's, whatever it read.
        ShellRun r = run_shell("sigrok-cli -i " + shell_quote(path) + " -O analog 2>/dev/null");
        std::stringstream s(r.out);
        const std::string head = channel + ": ";
        for (std::string l; std::getline(s, l);)
            if (l.rfind(head, 0) == 0) v.push_back(std::strtod(l.c_str() + head.size(), nullptr));
    }
    return of(v);
}

// sigrok's "1.5 MHz" in hertz.
double sigrok_rate(const std::string& path) {
    ShellRun r = run_shell("sigrok-cli -i " + shell_quote(path) + " -O csv 2>/dev/null | grep '^; Samplerate: '");
    std::stringstream s(r.out.substr(std::min(r.out.size(), size_t(14))));
    double x = 0;
    std::string unit;
    s >> x >> unit;
    const std::string prefixes = "kMGTPE";
    const size_t p = prefixes.find(unit.empty() ? 'x' : unit[0]);
    return p == std::string::npos ? x : x * std::pow(1000.0, double(p + 1));
}

TEST(Sessions, InspectPlaysWhatSigrokReads) {
    TempDir d;
    ShellRun made = run_shell("/usr/bin/python3 " VELKOR_SOURCE_DIR "/tests/e2e/sessions.py " + shell_quote(d.path()));
    ASSERT_EQ(made.status, 0) << made.out;
    std::stringstream rows(made.out);
    int n = 0;
    for (std::string name, kind, referee; rows >> name >> kind >> referee; ++n) {
        SCOPED_TRACE(name);
        const std::string path = d.file(name + ".sr");
        ShellRun v = run_shell(std::string(VELKOR_BINARY) + " --inspect " + shell_quote(path) + " 2>" +
                               shell_quote(path + ".err") + " </dev/null");
        const std::string err = slurp(path + ".err");
        auto k = key_values(v.out);
        std::optional<Played> velkor;
        if (v.status == 0)
            velkor = Played{size_t(std::stoull(k["samples"])), std::stod(k["first"]), std::stod(k["last"]),
                            std::stod(k["min"]), std::stod(k["max"])};
        else {
            EXPECT_EQ(v.status, 2) << err;
            EXPECT_EQ(err.rfind("velkor: " + path + ": ", 0), 0u) << err;
            EXPECT_EQ(std::count(err.begin(), err.end(), '\n'), 1) << err;
        }
        if (kind == "refused") {
            EXPECT_FALSE(velkor) << velkor;
            continue;
        }
        std::string channel = k["channel"].substr(0, k["channel"].find(" ("));
        const std::optional<Played> sr = sigrok(path, referee, channel);
        EXPECT_TRUE(same(velkor, sr)) << "velkor: " << velkor << " (" << err << ")\nsigrok: " << sr;
        if (velkor && sr) {
            EXPECT_DOUBLE_EQ(std::stod(k["rate_hz"]), sigrok_rate(path));
        }
    }
    EXPECT_GT(n, 0) << made.out;
}

// The end records say the directory is 4 TiB long, in a sparse file that long.
TEST(Sessions, ADirectoryOfTerabytesIsRefusedAtOnce) {
    TempDir d;
    const std::string path = d.file("huge.sr");
    const std::string py = "import struct\n"
                           "f=open('" + path + "','wb')\n"
                           "size=4<<40\n"
                           "f.seek(size)\n"
                           "end64=f.tell()\n"
                           "f.write(struct.pack('<IQHHIIQQQQ',0x06064b50,44,45,45,0,0,3,3,size,0))\n"
                           "f.write(struct.pack('<IIQI',0x07064b50,0,end64,1))\n"
                           "f.write(struct.pack('<IHHHHIIH',0x06054b50,0,0,0xFFFF,0xFFFF,0xFFFFFFFF,0xFFFFFFFF,0))\n";
    ShellRun made = run_shell("/usr/bin/python3 -c " + shell_quote(py) + " 2>&1");
    if (made.status != 0) GTEST_SKIP() << "no sparse file of 4 TiB here: " << made.out;
    const auto start = std::chrono::steady_clock::now();
    ShellRun v = run_shell(std::string(VELKOR_BINARY) + " --inspect " + path + " 2>&1 </dev/null");
    const auto took = std::chrono::steady_clock::now() - start;
    EXPECT_EQ(v.status, 2) << v.out;
    EXPECT_EQ(v.out.rfind("velkor: " + path + ": not a recording velkor reads", 0), 0u) << v.out;
    // A bound a loaded machine keeps: the walk of the whole claim would take hours.
    EXPECT_LT(took, std::chrono::seconds(30));
}

}  // namespace
}  // namespace velkor::test
