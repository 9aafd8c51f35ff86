// The window presenter: the PC's screen in an SDL2 window, pixel for pixel
// with the display's tall pixels, and the window's keys as PC key words.
#pragma once

#include <SDL.h>

#include <cstdint>
#include <deque>
#include <string>

#include "presenter.h"
#include "services/run/statusline.h"
#include "window/frame.h"

namespace velkor::plat {

class WindowPresenter : public Presenter {
public:
    WindowPresenter() = default;
    WindowPresenter(const WindowPresenter&) = delete;
    WindowPresenter& operator=(const WindowPresenter&) = delete;
    ~WindowPresenter() override { close(); }

    // Opens the window at 640 x 400; false and one line in error if it cannot.
    bool open(std::string& error);

    void present(const Pc& pc, const Run& run) override;
    void pump(Pc& pc, const Run& run, bool wait) override;
    void tick(Pc& pc) override;
    // The process is ending: it closes the window itself. Tearing SDL down
    // here would flush X requests whose errors Xlib answers with exit().
    void finish() override { close_on_exit_ = false; }

    SDL_Window* window() const { return window_; }
    bool fullscreen() const { return fullscreen_; }

private:
    // Handles every event waiting; keys go to keys_, not yet to the PC.
    void drain();
    void handle(const SDL_Event& e);
    [[noreturn]] void closed();
    // Redraws what is due: a blink of the cursor, an uncovered or resized window.
    void refresh();
    void repaint();
    void set_title(const Pc& pc, const Run& run);

    bool video_ = false;
    bool close_on_exit_ = true;
    void close();
    SDL_Window* window_ = nullptr;
    bool fullscreen_ = false;

    Frame frame_;
    bool shown_ = false;  // frame_ holds something presented
    ScreenWatch watch_;
    bool damaged_ = false;  // the surface needs frame_ again
    bool cursor_on_ = true;
    uint64_t blink_at_ms_ = 0;
    uint64_t last_tick_ms_ = 0;
    std::string title_;

    std::deque<uint16_t> keys_;
    bool swallow_text_ = false;
};

}  // namespace velkor::plat
