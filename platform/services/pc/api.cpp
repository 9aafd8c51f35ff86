// The program-facing operations of platform.h, on the installed PC.
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "pc.h"
#include "platform.h"
#include "port/lpt.h"
#include "port/tap.h"
#include "presenter.h"
#include "services/outputs/dvmwatch.h"
#include "services/pc/keywait.h"
#include "services/pc/lineinput.h"
#include "services/run/publish.h"
#include "services/run/run.h"

namespace velkor {
namespace {

using plat::pc;

// While the program polls the port, let the presenter breathe now and then.
constexpr unsigned tick_every = 4096;
// May wrap around: the range of unsigned is a multiple of 4096, so the rhythm of the ticks is
// kept.
unsigned accesses = 0;

// A stop is looked for at each port access, the presenter is called only at every 4096th.
void port_tick() {
    plat::poll_stop();
    if (++accesses % tick_every == 0) plat::run().presenter->tick(pc());
}

// Takes a whole line per value. Text after the number is dropped with its line, and a line that
// does not convert is used up too and gives 0, so the next call starts on a fresh line.
template <typename T, typename Parse>
int scan(T* value, Parse parse) {
    plat::Pc& p = pc();
    for (;;) {
        std::string line = plat::read_line(p);
        if (line.find_first_not_of(" \t") == std::string::npos) continue;  // white space runs on
        return parse(line, *value) ? 1 : 0;
    }
}

}  // namespace

void dvmreading(float fullscale, int16_t code, float volts) {
    plat::dvm_reading(pc(), plat::run(), fullscale, code, volts);
}

void clrscr() {
    // A clear screen ends one voltmeter screen and may begin the next, so the voltmeter's watch is
    // told of each.
    plat::dvm_cleared(pc(), plat::run());
    plat::run().status.screen = 0;
    plat::seen_screen(plat::run(), 0);
    pc().text.clear();
}

int printf(const char* format, ...) {
    char small[512];
    va_list args;
    va_start(args, format);
    va_list again;
    // The first vsnprintf uses up args; a long text is formatted a second time and needs a list of
    // its own.
    va_copy(again, args);
    int n = std::vsnprintf(small, sizeof small, format, args);
    va_end(args);
    if (n < 0) {
        va_end(again);
        return n;
    }
    if (plat::says_unit_missing(small, n)) plat::seen_unit_missing(plat::run());
    // n leaves out the closing zero: 511 characters still fit in small, 512 take the longer way.
    if (size_t(n) < sizeof small) {
        pc().text.write(std::string_view(small, size_t(n)));
    } else {
        // One more byte for the zero that vsnprintf writes, taken off again before the text is
        // shown.
        std::string big(size_t(n) + 1, '\0');
        std::vsnprintf(big.data(), big.size(), format, again);
        big.pop_back();
        pc().text.write(big);
    }
    va_end(again);
    return n;
}

// The format is ignored; the type of the pointer picks the conversion.
int scanf(const char*, float* value) { return scan(value, plat::parse_float); }
int scanf(const char*, int16_t* value) { return scan(value, plat::parse_int16); }

int16_t getch() {
    plat::Pc& p = pc();
    plat::Run& r = plat::run();
    plat::present();
    r.report.looked();
    // A key already waiting is taken at once, without asking the script or the feed.
    if (p.keys.empty()) plat::await_key(p, r, false);
    return p.keys.take_char();
}

int16_t kbhit() {
    plat::Pc& p = pc();
    plat::Run& r = plat::run();
    plat::present();
    r.report.looked();
    // The person's keys are fetched first, without blocking, since the script types only when none
    // waits. The key stays queued for getch.
    r.presenter->pump(p, r, false);
    plat::offer_script_key(p, r, false);
    return p.keys.empty() ? 0 : 1;
}

int16_t bioskey(int16_t cmd) {
    plat::Pc& p = pc();
    plat::Run& r = plat::run();
    plat::present();
    r.report.looked();
    if (cmd == 0) {
        if (!p.keys.has_word()) plat::await_key(p, r, true);
        // Words from 0x8000 up come out negative with the same bits: 0x8500 gives -31488.
        return int16_t(p.keys.take_word());
    }
    if (cmd == 1) {
        r.presenter->pump(p, r, false);
        plat::offer_script_key(p, r, true);
        return p.keys.has_word() ? 1 : 0;
    }
    return 0;  // shift state: none held
}

void delay(uint16_t ms) {
    plat::Pc& p = pc();
    p.clock.delay_ms(ms);
    plat::poll_stop();
    plat::run().presenter->tick(p);
}

void exit(int16_t status) { plat::end_run(status); }

uint8_t inportb(uint16_t port) {
    plat::Pc& p = pc();
    // Charged before the time is read, so that the access carries the time after its own cost; the
    // port and the tap get the same t.
    p.clock.charge(1);
    uint64_t t = p.clock.now();
    uint8_t v = p.port->read(port, t);
    if (p.tap) p.tap->read(port, v, t);
    port_tick();
    return v;
}

void outportb(uint16_t port, uint8_t value) {
    plat::Pc& p = pc();
    p.clock.charge(1);
    uint64_t t = p.clock.now();
    p.port->write(port, value, t);
    plat::seen_port(plat::run(), port);
    if (p.tap) p.tap->write(port, value, t);
    port_tick();
}

void statusnote(const char* note) {
    plat::run().report.set_note(note ? note : "");
    plat::present();
}

void screenshown(int16_t screen) {
    plat::Run& r = plat::run();
    r.status.screen = screen;
    r.report.screen_up(screen);
    plat::seen_screen(r, screen);
}

void portchosen(uint16_t dataport) {
    plat::Pc& p = pc();
    // This call works without a port, while inportb and outportb need one.
    if (p.port) p.port->chosen(dataport, p.clock.now());
    plat::seen_port(plat::run(), dataport);
    plat::present();
}

// Wraps after 2^32 us, about 71.6 minutes; unsigned differences stay right across one wrap.
uint32_t clockus() { return uint32_t(pc().clock.now()); }

}  // namespace velkor

namespace velkor::plat {
namespace {
Pc* installed = nullptr;
}

Pc& pc() {
    if (!installed) {
        std::fputs("velkor: no PC installed\n", stderr);
        std::abort();
    }
    return *installed;
}

// Only the pointer is kept, so the PC must outlive its use; after a null, pc() aborts.
void install(Pc* p) { installed = p; }

}  // namespace velkor::plat
