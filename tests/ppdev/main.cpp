// velkor-ppdev: a parallel port's ppdev device file served from user space,
// the simulated unit on its cable. Mounted on a regular file, which then
// answers open, ioctl and close as /dev/parport0 does, so that the real
// libieee1284 can be run against it where the machine has no port.
//
//   velkor-ppdev [--signal S] [--range R] [--modes LIST] [--log FILE] FILE
//
// Runs in the foreground until SIGTERM, SIGINT or an unmount of FILE.
#include <grp.h>
#include <linux/parport.h>
#include <sys/stat.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <string_view>

#include "ppdev/calllog.h"
#include "ppdev/port.h"
#include "ppdev/unit.h"
#include "support/fuseserve.h"

namespace {

using namespace velkor::ppdev;

const char* const usage =
    "usage: velkor-ppdev [--signal S] [--range 12|6|2.4] [--modes LIST] [--log FILE] FILE\n"
    "  Serves FILE as a ppdev device (/dev/parport0) with the simulated unit on its cable.\n"
    "  --signal, --range  the simulated unit's input and range switch, as velkor takes them\n"
    "  --modes LIST       what PPGETMODES reports: PCSPP,TRISTATE,EPP,ECP,COMPAT,DMA,SAFEININT\n"
    "                     (default PCSPP,TRISTATE,SAFEININT; 'none' for a port without them)\n"
    "  --log FILE         every call, one line each\n";

struct Server {
    Port* port;
    CallLog* log;
    gid_t group;
};

Server& server() { return *static_cast<Server*>(fuse_get_context()->private_data); }

bool parse_modes(std::string_view text, unsigned& modes) {
    static const struct {
        std::string_view name;
        unsigned bit;
    } names[] = {{"PCSPP", PARPORT_MODE_PCSPP}, {"TRISTATE", PARPORT_MODE_TRISTATE}, {"EPP", PARPORT_MODE_EPP},
                 {"ECP", PARPORT_MODE_ECP},     {"COMPAT", PARPORT_MODE_COMPAT},     {"DMA", PARPORT_MODE_DMA},
                 {"SAFEININT", PARPORT_MODE_SAFEININT}};
    modes = 0;
    if (text == "none") return true;
    while (!text.empty()) {
        std::string_view item = text.substr(0, text.find(','));
        text.remove_prefix(std::min(text.size(), item.size() + 1));
        bool known = false;
        for (const auto& n : names)
            if (n.name == item) modes |= n.bit, known = true;
        if (!known) return false;
    }
    return true;
}

// The device node: crw-rw---- root lp, as udev makes it (a regular file here).
int getattr(const char* path, struct stat* st, fuse_file_info*) {
    if (std::strcmp(path, "/") != 0) return -ENOENT;
    *st = {};
    st->st_mode = S_IFREG | 0660;
    st->st_nlink = 1;
    st->st_gid = server().group;
    return 0;
}

int open(const char*, fuse_file_info* fi) {
    fi->fh = server().port->open(fi->flags);
    fi->direct_io = 1;
    fi->nonseekable = 1;
    return 0;
}

int release(const char*, fuse_file_info* fi) {
    server().port->close(fi->fh, velkor::test::fuse_call_given_up);
    return 0;
}

int ioctl(const char*, unsigned int cmd, void*, fuse_file_info* fi, unsigned int, void* data) {
    return server().port->ioctl(fi->fh, cmd, data, velkor::test::fuse_call_given_up);
}

int read(const char*, char*, size_t size, off_t, fuse_file_info* fi) {
    return server().port->transfer(fi->fh, false, size);
}

int write(const char*, const char*, size_t size, off_t, fuse_file_info* fi) {
    return server().port->transfer(fi->fh, true, size);
}

void* init(fuse_conn_info*, fuse_config* cfg) {
    // A claim that waits for the port ends on a signal, as the kernel's does.
    cfg->intr = 1;
    cfg->direct_io = 1;
    Server& s = server();
    s.log->note("ready");
    return &s;
}

}  // namespace

int main(int argc, char** argv) {
    std::string signal, range, log_path, file;
    unsigned modes = PARPORT_MODE_PCSPP | PARPORT_MODE_TRISTATE | PARPORT_MODE_SAFEININT;
    for (int i = 1; i < argc; ++i) {
        std::string_view a = argv[i];
        auto value = [&](std::string& out) {
            if (i + 1 >= argc) return false;
            out = argv[++i];
            return true;
        };
        std::string text;
        if (a == "--help") {
            std::fputs(usage, stdout);
            return 0;
        } else if ((a == "--signal" && value(signal)) || (a == "--range" && value(range)) ||
                   (a == "--log" && value(log_path))) {
        } else if (a == "--modes" && value(text)) {
            if (!parse_modes(text, modes)) {
                std::fprintf(stderr, "velkor-ppdev: bad --modes: '%s'\n%s", text.c_str(), usage);
                return 2;
            }
        } else if (!a.starts_with("-") && file.empty()) {
            file = argv[i];
        } else {
            std::fprintf(stderr, "velkor-ppdev: bad option: '%s'\n%s", argv[i], usage);
            return 2;
        }
    }
    if (file.empty()) {
        std::fputs(usage, stderr);
        return 2;
    }
    std::string error;
    auto unit = Unit::make(signal, range, error);
    if (!unit) {
        std::fprintf(stderr, "velkor-ppdev: %s\n", error.c_str());
        return 2;
    }
    CallLog log(log_path);
    if (!log.ok()) {
        std::fprintf(stderr, "velkor-ppdev: cannot write the log %s: %s\n", log_path.c_str(), std::strerror(errno));
        return 1;
    }
    Port port(*unit, modes, log);
    const group* lp = getgrnam("lp");
    Server s{&port, &log, lp ? lp->gr_gid : 0};

    fuse_operations ops{};
    ops.getattr = getattr;
    ops.open = open;
    ops.release = release;
    ops.ioctl = ioctl;
    ops.read = read;
    ops.write = write;
    ops.init = init;

    // The group's users may open it, as they may the kernel's device.
    int status = velkor::test::fuse_serve(
        argv[0], "default_permissions,allow_other,fsname=velkor-ppdev,subtype=ppdev", ops, &s, file.c_str());
    log.note("stopped");
    return status;
}
