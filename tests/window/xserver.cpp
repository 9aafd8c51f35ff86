/*
 * Runs an Xvfb per XServer and, per WindowRun, one process of the binary whose window is found by
 * its title. The window id that xdotool prints is kept as text and names the window in the title,
 * resize, close and picture calls, so a run is usable only if window() is not empty. Keys and text
 * carry no id and go to whichever window has the focus. A WindowRun holds its XServer by
 * reference, so the server must outlive it.
 */
#include "xserver.h"

#include <dlfcn.h>
#include <poll.h>
#include <unistd.h>

#include <X11/Xlib.h>

#include <cstdlib>
#include <filesystem>
#include <cstring>

#include "workdir.h"
#include "support/shell.h"

namespace velkor::test {
namespace {

// Taken out of the inherited environment, so that a child cannot end up on the display of whoever
// runs the tests; env() then puts its own DISPLAY back.
const std::vector<std::string> display_vars{"DISPLAY", "WAYLAND_DISPLAY", "SDL_VIDEODRIVER", "XAUTHORITY"};

// Cuts trailing blanks and newlines only. For a string of nothing else, find_last_not_of gives
// npos, and npos + 1 wraps to 0, which erases it all.
std::string trim(std::string s) {
    s.erase(s.find_last_not_of(" \n") + 1);
    return s;
}

}  // namespace

XServer::XServer() {
    // A display number of this test process's own: servers started at once
    // by parallel tests never contend for one, and a stale lock left by a
    // killed server only costs a try.
    int first = 300 + int(getpid() % 30000);
    // Up to twenty numbers are tried: process id 30005 gives 300 + 5, so :305 to :324.
    for (int n = first; n < first + 20 && display_.empty(); ++n) {
        // Built by appending: GCC 12 warns falsely on "literal" + string here.
        std::string name(":");
        name += std::to_string(n);
        int fds[2];
        if (pipe(fds) != 0) return;
        auto server = std::make_unique<Child>(Child::Spec{
            {"/usr/bin/Xvfb", name, "-displayfd", std::to_string(fds[1]), "-screen", "0",
             "1024x768x24", "-nolisten", "tcp"},
            environment_without({}), "", "", "", fds[1]});
        // With the parent's write end closed, a server that exits without reporting gives end of
        // file at once instead of using up the poll's 10 s.
        close(fds[1]);
        pollfd p{fds[0], POLLIN, 0};
        std::string number;
        while (poll(&p, 1, 10000) > 0) {
            char c;
            if (read(fds[0], &c, 1) != 1 || c == '\n') break;
            number += c;
        }
        close(fds[0]);
        // The server reports its number without the colon, "305" for ":305". On a mismatch or
        // silence the local Child goes out of scope and kills that server before the next try.
        if (number == name.substr(1)) {
            display_ = name;
            server_ = std::move(server);
        }
    }
}

XServer::~XServer() {
    // Asked to end, so that it removes its lock file and socket.
    if (server_) server_->stop();
}

std::vector<std::string> XServer::env() const {
    // libdbus, which SDL uses on X11, keeps a buffer until its own shutdown,
    // which SDL never calls: not a leak of ours, in a sanitizer build.
    std::string lsan = "LSAN_OPTIONS=suppressions=" VELKOR_SOURCE_DIR "/tests/window/lsan.supp";
    if (const char* old = std::getenv("LSAN_OPTIONS")) lsan += std::string(":") + old;
    auto vars = display_vars;
    vars.push_back("LSAN_OPTIONS");
    return environment_without(vars, {"DISPLAY=" + display_, lsan});
}

WindowRun::WindowRun(const XServer& x, const std::vector<std::string>& options) : x_(x) {
    dir_ = fresh_dir("window");
    std::vector<std::string> argv{VELKOR_BINARY, "--display", "window"};
    argv.insert(argv.end(), options.begin(), options.end());
    child_ = std::make_unique<Child>(Child::Spec{argv, x.env(), dir_, dir_ + "/stdout", dir_ + "/stderr", -1});
    // Ends early when the child has exited, leaving window_ empty, so a failed start does not take
    // the full time limit.
    eventually([&] {
        Ran r = run_command({"/usr/bin/xdotool", "search", "--name", "^velkor"}, x_.env());
        window_ = r.status == 0 ? trim(r.out.substr(0, r.out.find('\n'))) : "";
        return !window_.empty() || child_->wait_for(std::chrono::milliseconds(0));
    });
    if (!window_.empty()) xdotool({"windowfocus", "--sync", window_});
}

WindowRun::~WindowRun() {
    // The process goes first, since it runs in this directory and writes its output there.
    child_.reset();
    std::error_code ec;
    std::filesystem::remove_all(dir_, ec);
}

std::string WindowRun::stderr_text() const { return slurp(dir_ + "/stderr"); }

bool WindowRun::xdotool(std::vector<std::string> args) {
    args.insert(args.begin(), "/usr/bin/xdotool");
    return run_command(args, x_.env()).status == 0;
}

bool WindowRun::key(const std::string& name) { return xdotool({"key", "--clearmodifiers", name}); }
bool WindowRun::type(const std::string& text) { return xdotool({"type", text}); }

std::string WindowRun::title() const {
    Ran r = run_command({"/usr/bin/xdotool", "getwindowname", window_}, x_.env());
    return r.status == 0 ? trim(r.out) : "";
}

bool WindowRun::xdotool_resize(int width, int height) {
    return xdotool({"windowsize", "--sync", window_, std::to_string(width), std::to_string(height)});
}

bool WindowRun::close() {
    // What a window manager sends: WM_DELETE_WINDOW. Xlib is opened here
    // rather than linked, as only this test needs it.
    void* xlib = dlopen("libX11.so.6", RTLD_NOW);
    if (!xlib) return false;
    auto open_display = reinterpret_cast<decltype(&XOpenDisplay)>(dlsym(xlib, "XOpenDisplay"));
    auto intern = reinterpret_cast<decltype(&XInternAtom)>(dlsym(xlib, "XInternAtom"));
    auto send = reinterpret_cast<decltype(&XSendEvent)>(dlsym(xlib, "XSendEvent"));
    auto flush = reinterpret_cast<decltype(&XFlush)>(dlsym(xlib, "XFlush"));
    auto close_display = reinterpret_cast<decltype(&XCloseDisplay)>(dlsym(xlib, "XCloseDisplay"));
    Display* d = open_display ? open_display(x_.display().c_str()) : nullptr;
    bool sent = false;
    if (d) {
        XEvent e{};
        e.xclient.type = ClientMessage;
        e.xclient.window = Window(std::strtoul(window_.c_str(), nullptr, 10));
        e.xclient.message_type = intern(d, "WM_PROTOCOLS", False);
        e.xclient.format = 32;
        e.xclient.data.l[0] = long(intern(d, "WM_DELETE_WINDOW", False));
        e.xclient.data.l[1] = CurrentTime;
        // True means the event was sent, not that the program has ended; callers wait on process()
        // for that.
        sent = send(d, e.xclient.window, False, NoEventMask, &e) != 0;
        flush(d);
        close_display(d);
    }
    dlclose(xlib);
    return sent;
}

std::optional<Shot> WindowRun::shot(const std::string& png_copy) {
    std::string xwd = dir_ + "/shot.xwd", raw = dir_ + "/shot.gray";
    if (run_command({"/usr/bin/xwd", "-id", window_, "-silent", "-out", xwd}, x_.env()).status != 0) return {};
    Ran size = run_command({"/usr/bin/identify", "-format", "%w %h", xwd}, x_.env());
    if (run_command({"/usr/bin/convert", xwd, "-depth", "8", "gray:" + raw}, x_.env()).status != 0) return {};
    // Each call overwrites the copy, so after polling it holds the last picture taken; a failure
    // here does not fail the shot.
    if (!png_copy.empty()) run_command({"/usr/bin/convert", xwd, png_copy}, x_.env());
    Shot s;
    if (std::sscanf(size.out.c_str(), "%d %d", &s.width, &s.height) != 2) return {};
    std::string bytes = slurp(raw);
    // The raw file is headerless, one byte per pixel: 640 x 400 must give 256000 bytes, which
    // keeps Shot::lit within the vector for coordinates inside the picture.
    if (bytes.size() != size_t(s.width * s.height)) return {};
    s.grey.assign(bytes.begin(), bytes.end());
    return s;
}

}  // namespace velkor::test
