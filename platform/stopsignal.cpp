/*
 * Holds the signal that asked for the end in one flag, and the set of such signals, built on first
 * use.
 */
#include "stopsignal.h"

#include <initializer_list>

namespace velkor::plat {
namespace {

// One slot: a later signal replaces an earlier one.
volatile sig_atomic_t asked = 0;

sigset_t make_stop_signals() {
    sigset_t set;
    sigemptyset(&set);
    for (int s : {SIGINT, SIGTERM, SIGHUP, SIGUSR1, SIGUSR2, SIGALRM, SIGVTALRM, SIGPROF, SIGXCPU, SIGPWR,
                  SIGSTKFLT, SIGIO})
        sigaddset(&set, s);
    for (int s = SIGRTMIN; s <= SIGRTMAX; ++s) sigaddset(&set, s);
    return set;
}

}  // namespace

void ask_stop(int sig) { asked = sig; }

int stop_asked() { return asked; }

void clear_stop() { asked = 0; }

const sigset_t& stop_signals() {
    static const sigset_t set = make_stop_signals();
    return set;
}

}  // namespace velkor::plat
