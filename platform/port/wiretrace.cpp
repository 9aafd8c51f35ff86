// The wire trace as a VCD file: the data and status registers, the address
// used and the lines that matter when a cable is in doubt. Only changes are
// written, into a buffer that goes to the file in large blocks.
#include "port/wiretrace.h"

#include <cerrno>
#include <charconv>
#include <cstdio>
#include <cstring>

namespace velkor::plat {
namespace {

constexpr size_t flush_at = 1 << 16;

// One VCD identifier per signal.
enum Sig { Data, Status, Port, Req, Atn, Cfgbit, Hs, Count };
constexpr char ids[Count] = {'d', 's', 'p', 'r', 'a', 'c', 'h'};
constexpr int widths[Count] = {8, 8, 16, 1, 1, 1, 1};

class VcdTrace : public WireTrace {
public:
    explicit VcdTrace(std::FILE* f) : file_(f) {
        out_.reserve(flush_at * 2);
        header();
    }
    ~VcdTrace() override {
        flush();
        std::fclose(file_);
    }
    VcdTrace(const VcdTrace&) = delete;
    VcdTrace& operator=(const VcdTrace&) = delete;

    void read(uint16_t port, uint8_t value, uint64_t now_us) override {
        change(Port, port, now_us);
        change(Status, value, now_us);
        change(Hs, (value >> 3) & 1, now_us);
        if (out_.size() >= flush_at) flush();
    }
    void write(uint16_t port, uint8_t value, uint64_t now_us) override {
        change(Port, port, now_us);
        change(Data, value, now_us);
        change(Req, (value >> 7) & 1, now_us);
        change(Atn, (value >> 5) & 1, now_us);
        change(Cfgbit, (value >> 4) & 1, now_us);
        if (out_.size() >= flush_at) flush();
    }
    void flush() override {
        if (!out_.empty()) std::fwrite(out_.data(), 1, out_.size(), file_);
        out_.clear();
        std::fflush(file_);
    }

private:
    void header() {
        out_ +=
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
    }

    void change(Sig sig, unsigned value, uint64_t t) {
        if (known_[sig] && last_[sig] == value) return;
        known_[sig] = true;
        last_[sig] = value;
        if (t != time_) {
            time_ = t;
            out_ += '#';
            number(t);
            out_ += '\n';
        }
        if (widths[sig] == 1) {
            out_ += char('0' + value);
        } else {
            out_ += 'b';
            bool lead = true;  // VCD allows leading zeros to be left off
            for (int b = widths[sig] - 1; b >= 0; --b) {
                bool one = (value >> b) & 1;
                if (one || b == 0 || !lead) {
                    out_ += one ? '1' : '0';
                    lead = false;
                }
            }
            out_ += ' ';
        }
        out_ += ids[sig];
        out_ += '\n';
    }

    void number(uint64_t v) {
        char tmp[24];
        auto r = std::to_chars(tmp, tmp + sizeof tmp, v);
        out_.append(tmp, r.ptr);
    }

    std::FILE* file_;
    std::string out_;
    uint64_t time_ = 0;
    bool known_[Count] = {};
    unsigned last_[Count] = {};
};

}  // namespace

std::unique_ptr<WireTrace> open_wire_trace(const std::string& path, std::string& error) {
    std::FILE* f = std::fopen(path.c_str(), "wb");
    if (!f) {
        error = "cannot create the wire trace " + path + ": " + std::strerror(errno);
        return nullptr;
    }
    return std::make_unique<VcdTrace>(f);
}

}  // namespace velkor::plat
