#include "services/run/run.h"

#include <cstdio>
#include <cstdlib>
#include <vector>

#include "pc.h"
#include "platform.h"
#include "presenter.h"

namespace velkor::plat {
namespace {

volatile std::sig_atomic_t pending = 0;

}  // namespace

void end_run(int status) {
    Pc& p = pc();
    if (p.on_exit) p.on_exit(status);
    std::exit(status);  // no one to hand it to
}

void request_stop(int sig) { pending = sig; }

int stop_requested() { return pending; }

void take_stop() {
    int sig = pending;
    pending = 0;
    if (sig) end_run(128 + sig);
}

namespace {

void remember(std::vector<std::string>& said, const std::string& line) {
    for (const std::string& l : said)
        if (l == line) return;  // said once is enough
    said.push_back(line);
    Pc& p = pc();
    p.status.alert = line;
    present();
}

}  // namespace

void report_lost(const std::string& line) { remember(pc().losses, line); }

void report_notice(const std::string& line) { remember(pc().notices, line); }

void report_lost_on_closing(const std::string& line) {
    report_lost(line);
    pc().closing_losses.push_back(line);  // every time: each failed close is told
}

void tell_closing_losses() {
    Pc& p = pc();
    std::vector<std::string> lines;
    lines.swap(p.closing_losses);
    if (lines.empty() || !p.presenter || p.presenter->status_on_text()) return;
    for (const std::string& line : lines) {
        p.text.write(line);
        p.text.write("\n");
    }
    p.text.write("press any key\n");
    // A whole key word: a function key leaves nothing behind for the menu.
    bioskey(0);
}

int final_status(int status) {
    Pc& p = pc();
    return status == 0 && !p.losses.empty() ? 1 : status;
}

}  // namespace velkor::plat
