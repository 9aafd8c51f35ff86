// An X server of the test's own (Xvfb on a free display number), the real
// binary in a window on it, and the X tools that type into it and take its
// picture.
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "process.h"

namespace velkor::test {

class XServer {
public:
    // Starts Xvfb; display() is empty when it could not be started.
    XServer();
    ~XServer();
    XServer(const XServer&) = delete;
    XServer& operator=(const XServer&) = delete;
    const std::string& display() const { return display_; }
    // This process's environment, pointed at this server only.
    std::vector<std::string> env() const;

private:
    std::unique_ptr<Child> server_;
    std::string display_;
};

// One window's picture: 8-bit grey levels, row by row.
struct Shot {
    int width = 0, height = 0;
    std::vector<uint8_t> grey;
    bool lit(int x, int y) const { return grey[size_t(y * width + x)] > 0x40; }
};

class WindowRun {
public:
    // Starts the binary with --display window and these options in a fresh
    // directory, and waits for its window.
    WindowRun(const XServer& x, const std::vector<std::string>& options);
    ~WindowRun();
    WindowRun(const WindowRun&) = delete;
    WindowRun& operator=(const WindowRun&) = delete;

    const std::string& window() const { return window_; }
    const std::string& dir() const { return dir_; }
    Child& process() { return *child_; }
    std::string stderr_text() const;

    // xdotool: keys by X name ("F7", "Return"), or text typed as on a keyboard.
    bool key(const std::string& name);
    bool type(const std::string& text);
    // The window's title as the X server has it.
    std::string title() const;
    // Resizes the window, as a person dragging its corner does.
    bool xdotool_resize(int width, int height);
    // Asks the window to close, as a window manager's close button does.
    bool close();
    std::optional<Shot> shot(const std::string& png_copy = "");

private:
    bool xdotool(std::vector<std::string> args);

    const XServer& x_;
    std::string dir_;
    std::unique_ptr<Child> child_;
    std::string window_;
};

}  // namespace velkor::test
