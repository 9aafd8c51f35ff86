/*
 * Holds the one installed run and routes its events: a change in its report is published and then
 * presented, and a stop request is carried to end_run. A run must be installed before anything
 * here calls run(), which aborts without one.
 */
#include "services/run/run.h"

#include <cstdio>
#include <cstdlib>
#include <vector>

#include "pc.h"
#include "platform.h"
#include "presenter.h"
#include "services/run/publish.h"
#include "stopsignal.h"

namespace velkor::plat {
namespace {

Run* installed = nullptr;

}  // namespace

Run& run() {
    if (!installed) {
        std::fputs("velkor: no run installed\n", stderr);
        std::abort();
    }
    return *installed;
}

void install(Run* r) {
    // The old callback looks up the installed run when called, so left in place it would act on
    // the new one or abort on none.
    if (installed) installed->report.on_change = nullptr;
    installed = r;
    if (!r) return;
    r->report.on_change = [] {
        seen_report(run());
        present();
    };
    r->report.set_clock(&pc().clock);
}

void present() {
    Run& r = run();
    if (r.presenter) r.presenter->present(pc(), r);
}

bool can_show_graphics() {
    Run& r = run();
    return r.presenter && r.presenter->can_show_graphics();
}

void end_run(int status) {
    if (installed && installed->on_exit) installed->on_exit(status);
    std::exit(status);  // no one to hand it to
}

void request_stop(int sig) { ask_stop(sig); }

int stop_requested() { return stop_asked(); }

void take_stop() {
    int sig = stop_asked();
    // The number is read before it is cleared; signal 2 ends the run with status 130.
    clear_stop();
    if (sig) end_run(128 + sig);
}

void tell_closing_losses() {
    Run& r = run();
    // Taken even when they are not told here; the report's losses keep them.
    std::vector<std::string> lines = r.report.take_closing();
    if (lines.empty() || !r.presenter || r.presenter->status_on_text()) return;
    TextScreen& text = pc().text;
    for (const std::string& line : lines) {
        text.write(line);
        text.write("\n");
    }
    text.write("press any key\n");
    // A whole key word: a function key leaves nothing behind for the menu.
    bioskey(0);
}

}  // namespace velkor::plat
