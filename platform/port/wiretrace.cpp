// The wire trace as a VCD file: the data and status registers, the address
// used and the lines that matter when a cable is in doubt. Only changes are
// written, into a fixed buffer that goes to the file with write(2) in large
// blocks; every write is checked, and the first failure stops the trace. A
// crash writes out what is buffered (port/crashflush.h), up to the last
// whole access.
#include "port/wiretrace.h"

#include "port/crashflush.h"

#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <cerrno>
#include <charconv>
#include <cstring>

namespace velkor::plat {
namespace {

// Written out when this much is buffered.
constexpr size_t block = 1 << 16;
// The text of one access is never longer than this.
constexpr size_t record_max = 256;

// One VCD identifier per signal.
enum Sig { Data, Status, Port, Req, Atn, Cfgbit, Hs, Count };
constexpr char ids[Count] = {'d', 's', 'p', 'r', 'a', 'c', 'h'};
constexpr int widths[Count] = {8, 8, 16, 1, 1, 1, 1};

constexpr char header[] =
    "$comment velkor wire trace: data and status registers of the unit's port $end\n"
    "$timescale 1 us $end\n"
    "$scope module port $end\n"
    "$var wire 8 d data [7:0] $end\n"
    "$var wire 8 s status [7:0] $end\n"
    "$var wire 16 p port [15:0] $end\n"
    "$var wire 1 r req $end\n"
    "$var wire 1 a atn $end\n"
    "$var wire 1 c cfgbit $end\n"
    "$var wire 1 h hs $end\n"
    "$upscope $end\n"
    "$enddefinitions $end\n"
    "#0\n"
    "$dumpvars\n"
    "bx d\nbx s\nbx p\nxr\nxa\nxc\nxh\n"
    "$end\n";
static_assert(sizeof header < block);

class VcdTrace : public WireTrace {
public:
    VcdTrace(int fd, std::string path, TraceReports reports)
        : fd_(fd), path_(std::move(path)), reports_(std::move(reports)) {
        crash_.fd = fd_;
        crash_.data = buf_;
        hold_for_crash(crash_);
        append(header, sizeof header - 1);
        write_out();  // a file that cannot be written is known at once
    }
    ~VcdTrace() override { close(); }
    VcdTrace(const VcdTrace&) = delete;
    VcdTrace& operator=(const VcdTrace&) = delete;

    void read(uint16_t port, uint8_t value, uint64_t now_us) override {
        if (stopped_) return;
        change(Port, port, now_us);
        change(Status, value, now_us);
        change(Hs, (value >> 3) & 1, now_us);
        done();
    }
    void write(uint16_t port, uint8_t value, uint64_t now_us) override {
        if (stopped_) return;
        change(Port, port, now_us);
        change(Data, value, now_us);
        change(Req, (value >> 7) & 1, now_us);
        change(Atn, (value >> 5) & 1, now_us);
        change(Cfgbit, (value >> 4) & 1, now_us);
        done();
    }
    void flush() override { write_out(); }
    void close() override {
        if (fd_ < 0) return;
        write_out();
        int fd = fd_;
        fd_ = -1;
        stopped_ = true;
        let_go(crash_);
        if (::close(fd) != 0 && !failed_) fail(errno);
    }

private:
    // One access is in the buffer: from now on a crash writes it out.
    void done() {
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
        size_t done = 0;
        int err = 0;
        while (done < len_) {
            ssize_t n = ::write(fd_, buf_ + done, len_ - done);
            if (n > 0) {
                done += size_t(n);
            } else if (n < 0 && errno == EINTR) {
                continue;
            } else {
                err = n < 0 ? errno : ENOSPC;  // a write that takes nothing: no room
                break;
            }
        }
        len_ = 0;
        crash_.size.store(0);
        pthread_sigmask(SIG_SETMASK, &old, nullptr);
        if (err) fail(err);
    }

    void fail(int err) {
        failed_ = true;
        stopped_ = true;
        let_go(crash_);
        if (reports_.lost) reports_.lost("wire trace: " + path_ + ": " + std::strerror(err));
    }

    void append(const char* s, size_t n) {
        std::memcpy(buf_ + len_, s, n);
        len_ += n;
    }
    void put(char c) { buf_[len_++] = c; }

    void change(Sig sig, unsigned value, uint64_t t) {
        if (known_[sig] && last_[sig] == value) return;
        known_[sig] = true;
        last_[sig] = value;
        if (t != time_) {
            time_ = t;
            put('#');
            number(t);
            put('\n');
        }
        if (widths[sig] == 1) {
            put(char('0' + value));
        } else {
            put('b');
            bool lead = true;  // VCD allows leading zeros to be left off
            for (int b = widths[sig] - 1; b >= 0; --b) {
                bool one = (value >> b) & 1;
                if (one || b == 0 || !lead) {
                    put(one ? '1' : '0');
                    lead = false;
                }
            }
            put(' ');
        }
        put(ids[sig]);
        put('\n');
    }

    void number(uint64_t v) {
        auto r = std::to_chars(buf_ + len_, buf_ + sizeof buf_, v);
        len_ = size_t(r.ptr - buf_);
    }

    int fd_;
    std::string path_;
    TraceReports reports_;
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

std::unique_ptr<WireTrace> open_wire_trace(const std::string& path, std::string& error, TraceReports reports) {
    int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
    if (fd < 0) {
        error = "cannot create the wire trace " + path + ": " + std::strerror(errno);
        return nullptr;
    }
    return std::make_unique<VcdTrace>(fd, path, std::move(reports));
}

}  // namespace velkor::plat
