// The wire trace as a VCD file: every data and status line, the registers and
// the address used, readable by GTKWave and by sigrok 0.5. Only changes are
// written, into a fixed buffer that goes to the file with write(2) in large
// blocks; every write is checked, and the first failure stops the trace. A
// crash writes out what is buffered (port/crashflush.h), up to the last
// whole access.
#include "port/wiretrace.h"

#include "fileheld.h"
#include "port/crashflush.h"
#include "port/protocol.h"
#include "writeall.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <cstring>

namespace velkor::plat {
namespace {

// Written out when this much is buffered.
constexpr size_t block = 1 << 16;
// The text of one access is never longer than this.
constexpr size_t record_max = 256;
// A time stamp line: '#', up to 20 digits, '\n'.
constexpr size_t stamp_max = 22;
// What the trace may still write when it ends: a time stamp, and the breach
// wire falling there.
constexpr size_t closing_max = stamp_max + 3;

// The signals, in the order the file declares them and sigrok lists them.
// One-bit wires first: every data line, every status line the unit drives,
// the four lines by their roles, and a pulse one microsecond long at each
// breach of the protocol the simulated unit saw; a new wire goes before Data. Then the
// two registers and the address as numbers: sigrok 0.5 stops reading a file
// at the first multi-bit vector value but skips real ones, and GTKWave shows
// them.
enum Sig {
    D0, D1, D2, D3, D4, D5, D6, D7, S3, S4, S5, S6, S7, Req, Atn, Cfgbit, Hs, Breach, Data, Status, Port, Count
};
constexpr const char* names[Count] = {"d0", "d1", "d2",  "d3",  "d4",     "d5", "d6",     "d7",   "s3",     "s4",  "s5",
                                      "s6", "s7", "req", "atn", "cfgbit", "hs", "breach", "data", "status", "port"};
constexpr bool one_bit(int s) { return s < Data; }
// One printable character each: a change is then "1X" or "r632 X".
constexpr char id(int s) { return char('A' + s); }
static_assert(Count <= 26);

// What the header says before the variables, and after them.
constexpr char preamble[] =
    "$comment velkor wire trace: every access to the unit's port; d0-d7 the data lines, s3-s7 the "
    "status lines, data, status and port the registers and the address, breach a breach of the "
    "protocol $end\n"
    "$timescale 1 us $end\n"
    "$scope module port $end\n";
constexpr char definitions_end[] = "$upscope $end\n$enddefinitions $end\n#0\n$dumpvars\n";
constexpr size_t header_max = sizeof preamble + sizeof definitions_end + Count * 32 + 8;
static_assert(header_max + closing_max <= least_trace_max);

class VcdTrace : public WireTrace {
public:
    VcdTrace(int fd, std::string path, uint64_t max_bytes, Reports* reports)
        : fd_(fd), path_(std::move(path)), max_(max_bytes), reports_(reports) {
        crash_.fd = fd_;
        crash_.data = buf_;
        hold_for_crash(crash_);
        header();
        known_[Breach] = true;  // none yet
        write_out();  // a file that cannot be written is known at once
    }
    ~VcdTrace() override { close(); }
    VcdTrace(const VcdTrace&) = delete;
    VcdTrace& operator=(const VcdTrace&) = delete;

    void read(uint16_t port, uint8_t value, uint64_t now_us) override {
        if (stopped_) return;
        begin();
        settle(now_us);
        change(Port, port, now_us);
        change(Status, value, now_us);
        for (int k = 3; k <= 7; ++k) change(Sig(S3 + k - 3), (value >> k) & 1, now_us);
        change(Hs, (value & wire::hs_n) != 0, now_us);
        done(now_us);
    }
    void write(uint16_t port, uint8_t value, uint64_t now_us) override {
        if (stopped_) return;
        begin();
        settle(now_us);
        change(Port, port, now_us);
        change(Data, value, now_us);
        for (int k = 0; k <= 7; ++k) change(Sig(D0 + k), (value >> k) & 1, now_us);
        change(Req, (value & wire::req_n) != 0, now_us);
        change(Atn, (value & wire::atn_n) != 0, now_us);
        change(Cfgbit, (value & wire::cfgbit) != 0, now_us);
        done(now_us);
    }
    void breach(uint64_t now_us) override {
        if (stopped_) return;
        begin();
        settle(now_us);
        change(Breach, 1, now_us);
        breach_at_ = now_us;
        done(now_us);
    }
    void flush() override { write_out(); }
    void close() override {
        if (fd_ < 0) return;
        // A closing time stamp, so that a viewer shows the last access too
        // (sigrok ends its samples at the last stamp). There is room for it.
        if (!stopped_ && time_ > 0) {
            if (last_[Breach]) change(Breach, 0, time_ + 1);
            else stamp(time_ + 1);
            crash_.size.store(len_);
        }
        write_out();
        int fd = fd_;
        fd_ = -1;
        stopped_ = true;
        let_go(crash_);
        if (!failed_ && removed(fd)) fail(removed_reason);
        if (::close(fd) != 0 && !failed_) fail(std::strerror(errno));
    }

private:
    void begin() {
        access_at_ = len_;
        time_before_ = time_;
        breach_before_ = last_[Breach];
    }

    // A breach pulse ends a microsecond after it began.
    void settle(uint64_t t) {
        if (last_[Breach] && t > breach_at_) change(Breach, 0, breach_at_ + 1);
    }

    // One access is in the buffer: from now on a crash writes it out. An
    // access that would leave no room for the closing time stamp is taken
    // back, and the trace ends at that stamp instead.
    void done(uint64_t t) {
        if (written_ + len_ + closing_max > max_) {
            len_ = access_at_;
            time_ = time_before_;
            if (t != time_before_) stamp(t);
            if (breach_before_) {
                put('0');
                put(id(Breach));
                put('\n');
            }
            stopped_ = true;
            crash_.size.store(len_);
            write_out();
            if (!failed_ && reports_) reports_->noted("wire trace stopped at " + size_text(max_));
            return;
        }
        crash_.size.store(len_);
        if (len_ >= block) write_out();
    }

    // The buffer to the file. Signals wait meanwhile, so a crash handler
    // never sees bytes that are both written and still counted as buffered.
    void write_out() {
        if (len_ == 0 || fd_ < 0 || failed_) return;
        sigset_t all, old;
        sigfillset(&all);
        pthread_sigmask(SIG_BLOCK, &all, &old);
        size_t sent = 0;
        int err = write_all(fd_, buf_, len_, &sent);
        // A block written in part (a size limit, a full disk) is taken back,
        // so that the file ends after a whole access; not possible on a pipe.
        if (err && sent > 0 && ::ftruncate(fd_, off_t(written_)) == 0) sent = 0;
        written_ += sent;
        len_ = 0;
        crash_.size.store(0);
        pthread_sigmask(SIG_SETMASK, &old, nullptr);
        if (err) fail(write_error_text(err));
        else if (removed(fd_)) fail(removed_reason);  // all that went out reached no one
    }

    void fail(const char* reason) {
        failed_ = true;
        stopped_ = true;
        let_go(crash_);
        if (reports_) reports_->lost("wire trace: " + path_ + ": " + reason);
    }

    void append(const char* s, size_t n) {
        std::memcpy(buf_ + len_, s, n);
        len_ += n;
    }
    void append(const char* s) { append(s, std::strlen(s)); }

    void header() {
        append(preamble);
        for (int s = 0; s < Count; ++s) {
            append(one_bit(s) ? "$var wire 1 " : "$var real 64 ");
            put(id(s));
            put(' ');
            append(names[s]);
            append(" $end\n");
        }
        append(definitions_end);
        for (int s = 0; s < Count; ++s) {
            if (!one_bit(s)) continue;  // a real has no unknown value: none until the first access
            put(s == Breach ? '0' : 'x');
            put(id(s));
            put('\n');
        }
        append("$end\n");
    }
    void put(char c) { buf_[len_++] = c; }

    void change(Sig sig, unsigned value, uint64_t t) {
        if (known_[sig] && last_[sig] == value) return;
        known_[sig] = true;
        last_[sig] = value;
        if (t != time_) stamp(t);
        if (one_bit(sig)) {
            put(char('0' + value));
        } else {
            put('r');
            number(value);
            put(' ');
        }
        put(id(sig));
        put('\n');
    }

    void stamp(uint64_t t) {
        time_ = t;
        put('#');
        number(t);
        put('\n');
    }

    void number(uint64_t v) {
        auto r = std::to_chars(buf_ + len_, buf_ + sizeof buf_, v);
        len_ = size_t(r.ptr - buf_);
    }

    int fd_;
    std::string path_;
    uint64_t max_;  // the file never grows past this
    Reports* reports_;
    uint64_t written_ = 0;  // bytes in the file
    size_t access_at_ = 0;  // where the access being recorded starts
    uint64_t time_before_ = 0;
    unsigned breach_before_ = 0;  // the breach wire's level before the access
    uint64_t breach_at_ = 0;      // when it last rose
    bool failed_ = false;
    bool stopped_ = false;
    uint64_t time_ = 0;
    bool known_[Count] = {};
    unsigned last_[Count] = {};
    size_t len_ = 0;
    CrashBuffer crash_;
    // Fixed, so that nothing reallocates it under a crash handler.
    char buf_[block + record_max];
};

}  // namespace

std::unique_ptr<WireTrace> open_wire_trace(const std::string& path, std::string& error, Reports* reports,
                                           uint64_t max_bytes) {
    // Emptied only once it is ours: a trace that another run is writing is
    // left as it is. Without blocking: a FIFO with no reader fails at once
    // (ENXIO), and a reader that falls behind is waited for in ppoll, where a
    // stop reaches.
    int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_CLOEXEC | O_NONBLOCK, 0666);
    if (fd < 0) {
        error = "cannot create the wire trace " + path + ": " + std::strerror(errno);
        return nullptr;
    }
    std::string holder;
    if (!hold_for_run(fd, holder)) {
        ::close(fd);
        error = "the wire trace " + path + " is in use by " + holder;
        return nullptr;
    }
    struct stat st;
    if (::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && ::ftruncate(fd, 0) != 0) {
        error = "cannot create the wire trace " + path + ": " + std::strerror(errno);
        ::close(fd);
        return nullptr;
    }
    return std::make_unique<VcdTrace>(fd, path, std::max(max_bytes, least_trace_max), reports);
}

std::string size_text(uint64_t bytes) {
    static const char* const units[] = {"bytes", "KiB", "MiB", "GiB"};
    int u = 0;
    while (u < 3 && bytes >= 1024 && bytes % 1024 == 0) {
        bytes /= 1024;
        ++u;
    }
    return std::to_string(bytes) + " " + units[u];
}

bool parse_wire_trace(const std::string& text, std::string& path, uint64_t& max_bytes, std::string& error) {
    error = "bad value for --wire-trace: " + text + " (FILE[,max=SIZE]: SIZE in bytes or with K, M or G, at least 4K)";
    path = text;
    max_bytes = default_trace_max;
    bool have_max = false;
    // Settings come last, each after a comma; any other comma is the file's.
    for (;;) {
        size_t comma = path.rfind(',');
        if (comma == std::string::npos) break;
        std::string setting = path.substr(comma + 1);
        size_t eq = setting.find('=');
        if (eq == std::string::npos || eq == 0 ||
            setting.find_first_not_of("abcdefghijklmnopqrstuvwxyz") != eq)
            break;  // not a setting: part of the name
        if (setting.substr(0, eq) != "max" || have_max) return false;
        std::string v = setting.substr(eq + 1);
        uint64_t n = 0;
        auto [end, ec] = std::from_chars(v.data(), v.data() + v.size(), n);
        if (ec != std::errc() || end == v.data()) return false;
        int shift = 0;
        std::string suffix(end, size_t(v.data() + v.size() - end));
        if (suffix == "K" || suffix == "k") shift = 10;
        else if (suffix == "M" || suffix == "m") shift = 20;
        else if (suffix == "G" || suffix == "g") shift = 30;
        else if (!suffix.empty()) return false;
        if (n > (UINT64_MAX >> shift)) return false;
        n <<= shift;
        if (n < least_trace_max) return false;
        max_bytes = n;
        have_max = true;
        path.erase(comma);
    }
    if (path.empty()) return false;
    error.clear();
    return true;
}

}  // namespace velkor::plat
