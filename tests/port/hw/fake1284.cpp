/*
 * Defines the library's C functions so that the backend's calls land in one global Bus. A test
 * calls reset, fills in the ports and their results, and runs the backend; find_ports then hands
 * out a parport for each port, and the later calls trace that pointer back to its state. Calls are
 * logged in order, and wrong use is noted in misuse instead of stopping the test. The port list
 * must stay unchanged after the search, because the handed-out objects refer to it by index and by
 * string pointer.
 */
#include "port/hw/fake1284.h"

#include <cerrno>
#include <cstdio>
#include <memory>

namespace velkor::test::fake1284 {
namespace {

Bus the_bus;

// What the fake hands out as a parport, and its state.
struct Handed {
    parport pp{};
    size_t index;
    bool open = false;
    bool claimed = false;
};

// Callers keep the address of pp, so each entry is allocated on its own and stays put when the
// vector grows. Entries outlive free_ports and go away in reset.
std::vector<std::unique_ptr<Handed>> handed;

Handed* find(parport* p) {
    for (auto& h : handed)
        if (&h->pp == p) return h.get();
    return nullptr;
}

std::string hexof(unsigned long v) {
    char s[16];
    std::snprintf(s, sizeof s, "0x%lx", v);
    return s;
}

// Returns null just for an unknown pointer. A port in the wrong state is noted but still returned,
// so the caller carries on and the test sees the full log.
Handed* use(parport* p, const char* what, bool need_claim) {
    Handed* h = find(p);
    if (!h) {
        the_bus.misuse.push_back(std::string(what) + " on a port never handed out");
        return nullptr;
    }
    if (!h->open || (need_claim && !h->claimed))
        the_bus.misuse.push_back(std::string(what) + " on " + hexof(p->base_addr) + " not " +
                                 (h->open ? "claimed" : "open"));
    return h;
}

}  // namespace

Bus& bus() { return the_bus; }

// Destroys the handed-out parports too, so pointers from an earlier search must not be used
// afterwards.
void reset() {
    the_bus = Bus{};
    handed.clear();
}

std::vector<std::string> entries(const std::string& word) {
    std::vector<std::string> v;
    // The added space makes the whole first word match, not just a prefix of it.
    for (const auto& e : the_bus.log)
        if (e.starts_with(word + " ")) v.push_back(e);
    return v;
}

}  // namespace velkor::test::fake1284

using namespace velkor::test::fake1284;

extern "C" {

int ieee1284_find_ports(parport_list* list, int flags) {
    if (flags != 0) bus().misuse.push_back("find_ports with flags");
    // A set failure returns before the list is filled or counted, so it leaves nothing to free.
    if (bus().find_result != E1284_OK) return bus().find_result;
    list->portc = int(bus().ports.size());
    list->portv = new parport*[bus().ports.size() + 1];
    for (size_t i = 0; i < bus().ports.size(); ++i) {
        const Port& port = bus().ports[i];
        auto h = std::make_unique<Handed>();
        h->index = i;
        h->pp.name = port.name.c_str();
        h->pp.base_addr = port.base;
        // As the library does on Linux: an empty name, not NULL, when the
        // port has no device file.
        h->pp.filename = port.file.c_str();
        list->portv[i] = &h->pp;
        handed.push_back(std::move(h));
    }
    // Goes up here and down in free_ports; above zero at the end of a test means a list was not
    // freed.
    ++bus().lists_out;
    return E1284_OK;
}

void ieee1284_free_ports(parport_list* list) {
    if (bus().lists_out-- <= 0) bus().misuse.push_back("free_ports of no list");
    // The open ports are looked for before the pointer array is deleted, since the array is what
    // leads to them.
    for (int i = 0; i < list->portc; ++i) {
        Handed* h = find(list->portv[i]);
        if (h && h->open) bus().misuse.push_back("free_ports with " + hexof(h->pp.base_addr) + " open");
    }
    delete[] list->portv;
    list->portv = nullptr;
    list->portc = 0;
    bus().log.push_back("free");
}

int ieee1284_open(parport* p, int flags, int* caps) {
    Handed* h = find(p);
    if (!h) {
        bus().misuse.push_back("open of a port never handed out");
        return E1284_INVALIDPORT;
    }
    const Port& port = bus().ports[h->index];
    // Logged before any refusal, so failed attempts show up as well.
    bus().log.push_back("open " + hexof(p->base_addr) + ((flags & F1284_EXCL) ? " excl" : ""));
    if (h->open) {
        bus().misuse.push_back("second open of " + hexof(p->base_addr));
        return E1284_INVALIDPORT;
    }
    // An exclusive open of a port that does not allow it fails before open_result is considered; a
    // plain open of the same port can still succeed.
    if ((flags & F1284_EXCL) && !port.exclusive) return E1284_NOTAVAIL;
    if (port.open_result != E1284_OK) {
        // errno is set just for a configured failure; the other refusals leave it alone.
        errno = port.open_errno;
        return port.open_result;
    }
    if (caps) *caps = port.caps;
    h->open = true;
    return E1284_OK;
}

int ieee1284_close(parport* p) {
    Handed* h = use(p, "close", false);
    bus().log.push_back("close " + hexof(p->base_addr));
    if (h) h->open = false;
    return E1284_OK;
}

int ieee1284_claim(parport* p) {
    // Claiming a port that is not open is noted as misuse, yet the configured result still
    // applies.
    Handed* h = use(p, "claim", false);
    bus().log.push_back("claim " + hexof(p->base_addr));
    if (!h) return E1284_INVALIDPORT;
    const Port& port = bus().ports[h->index];
    if (port.claim_result != E1284_OK) {
        errno = port.claim_errno;
        return port.claim_result;
    }
    h->claimed = true;
    return E1284_OK;
}

void ieee1284_release(parport* p) {
    Handed* h = use(p, "release", true);
    bus().log.push_back("release " + hexof(p->base_addr));
    if (h) h->claimed = false;
}

int ieee1284_data_dir(parport* p, int reverse) {
    use(p, "data_dir", true);
    // The backend is expected to drive the data lines only, so turning them round is noted, though
    // the call still reports success.
    if (reverse) bus().misuse.push_back("data lines turned to input");
    bus().log.push_back("dir " + hexof(p->base_addr) + (reverse ? " in" : " out"));
    return E1284_OK;
}

void ieee1284_write_data(parport* p, unsigned char v) {
    use(p, "write_data", true);
    char s[8];
    // Two digits with a leading zero: 7 is logged as " 07".
    std::snprintf(s, sizeof s, " %02x", v);
    bus().log.push_back("data " + hexof(p->base_addr) + s);
}

int ieee1284_read_status(parport* p) {
    use(p, "read_status", true);
    bus().log.push_back("status " + hexof(p->base_addr));
    // The same value for every port and every read until the test changes it.
    return bus().status;
}

}  // extern "C"
