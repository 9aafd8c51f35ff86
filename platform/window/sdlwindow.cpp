#include "window/sdlwindow.h"

#include <algorithm>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <utility>
#include <vector>

#include "pc.h"
#include "services/run/run.h"
#include "window/keymap.h"
#include "window/paint.h"
#include "window/window.h"

namespace velkor::plat {
namespace {

// The cursor blinks as the PC's did: 8 frames of 60 Hz on, 8 off.
constexpr uint64_t blink_ms = 133;
// How long one blocking wait sleeps before it looks for signals again.
constexpr uint32_t wait_slice_ms = 50;
// Busy waits call tick thousands of times a second; events need far fewer.
constexpr uint64_t tick_every_ms = 10;
// The width of one character of a title bar's font, near enough.
constexpr int title_char_px = 8;

bool have_display() {
    auto set = [](const char* name) {
        const char* v = std::getenv(name);
        return v && *v;
    };
    // An explicit driver (offscreen under test, kmsdrm) is the user's choice.
    return set("SDL_VIDEODRIVER") || set("DISPLAY") || set("WAYLAND_DISPLAY");
}

// Unless a driver was asked for, only a real display will do: SDL would
// otherwise fall back to one that shows nothing, and the program would run
// on unseen.
bool shows_a_window() {
    const char* asked = std::getenv("SDL_VIDEODRIVER");
    if (asked && *asked) return true;
    const char* d = SDL_GetCurrentVideoDriver();
    return d && (std::strcmp(d, "x11") == 0 || std::strcmp(d, "wayland") == 0);
}

std::string where() {
    const char* d = std::getenv("DISPLAY");
    const char* w = std::getenv("WAYLAND_DISPLAY");
    std::string s;
    if (d && *d) s += std::string(" DISPLAY=") + d;
    if (w && *w) s += std::string(" WAYLAND_DISPLAY=") + w;
    return s;
}

}  // namespace

bool WindowPresenter::open(std::string& error) {
    if (!have_display()) {
        error = "--display window needs a graphical display, and neither DISPLAY nor WAYLAND_DISPLAY is set";
        return false;
    }
    // Ctrl+C and SIGTERM stay ours: the one orderly exit handles them.
    SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
    // We paint every pixel ourselves: the driver's own framebuffer (shared
    // memory on X11) beats a GL texture, and needs no GL at all.
    SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
    // Only the displays the environment names: no other driver's attempt
    // (and complaint) when the one named does not answer.
    const char* asked = std::getenv("SDL_VIDEODRIVER");
    if (!asked || !*asked) {
        const char* w = std::getenv("WAYLAND_DISPLAY");
        SDL_SetHint(SDL_HINT_VIDEODRIVER, w && *w ? "wayland,x11" : "x11");
    }
    // A display under heavy load may refuse a connection for a moment.
    for (int attempt = 1;; ++attempt) {
        if (SDL_InitSubSystem(SDL_INIT_VIDEO) == 0) {
            if (shows_a_window()) break;
            SDL_QuitSubSystem(SDL_INIT_VIDEO);
            SDL_SetError("no X11 or Wayland driver");
        }
        if (attempt == 5) {
            error = std::string("cannot open a window: no display answers at") + where() + " (" + SDL_GetError() + ")";
            return false;
        }
        SDL_Delay(200);
    }
    video_ = true;
    window_ = SDL_CreateWindow("velkor", SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED,
                               Frame::width, 2 * Frame::height,
                               SDL_WINDOW_RESIZABLE);
    if (!window_) {
        error = std::string("cannot open a window: ") + SDL_GetError();
        close();
        return false;
    }
    SDL_SetWindowMinimumSize(window_, Frame::width, 2 * Frame::height);
    SDL_StartTextInput();
    blink_at_ms_ = SDL_GetTicks64() + blink_ms;
    return true;
}

void WindowPresenter::close() {
    if (!close_on_exit_) return;
    // Cleared first, so that a way out taken from inside SDL cannot close twice.
    SDL_Window* window = std::exchange(window_, nullptr);
    bool video = std::exchange(video_, false);
    if (window) SDL_DestroyWindow(window);
    if (video) {
        SDL_QuitSubSystem(SDL_INIT_VIDEO);
        if (SDL_WasInit(0) == 0) SDL_Quit();  // also lets go of SDL's D-Bus connection
    }
}

void WindowPresenter::set_title(const Pc& pc, const Run& run) {
    // About as many characters as the title bar has room for at its width.
    int w = 0, h = 0;
    SDL_GetWindowSize(window_, &w, &h);
    const size_t room = size_t(std::max(w, 0) / title_char_px);
    std::string t = status_line(pc, run, "velkor - ", " - ", room, false);
    if (t == title_) return;
    title_ = t;
    SDL_SetWindowTitle(window_, t.c_str());
}

void WindowPresenter::present(const Pc& pc, const Run& run) {
    if (!window_) return;
    set_title(pc, run);
    if (watch_.changed(pc, run)) {
        render_frame(pc, frame_);
        shown_ = true;
        // Fresh output shows the cursor at once, as typing does.
        cursor_on_ = true;
        blink_at_ms_ = SDL_GetTicks64() + blink_ms;
        damaged_ = true;
    }
    if (damaged_) repaint();
}

void WindowPresenter::repaint() {
    damaged_ = false;
    if (!shown_) return;
    SDL_Surface* s = SDL_GetWindowSurface(window_);
    if (!s) return;  // minimised, or between sizes: the next expose brings it back
    const bool direct = s->format->BytesPerPixel == 4;
    SDL_Surface* canvas = direct ? s : SDL_CreateRGBSurfaceWithFormat(0, s->w, s->h, 32, SDL_PIXELFORMAT_ARGB8888);
    if (!canvas) return;
    const SDL_PixelFormat* fmt = canvas->format;
    Palette colours{SDL_MapRGB(fmt, 0, 0, 0), SDL_MapRGB(fmt, 0xAA, 0xAA, 0xAA), SDL_MapRGB(fmt, 0xFF, 0xFF, 0xFF)};
    if (SDL_MUSTLOCK(canvas)) SDL_LockSurface(canvas);
    paint(frame_, cursor_on_, colours, {static_cast<uint32_t*>(canvas->pixels), canvas->pitch, canvas->w, canvas->h});
    if (SDL_MUSTLOCK(canvas)) SDL_UnlockSurface(canvas);
    if (!direct) {
        SDL_BlitSurface(canvas, nullptr, s, nullptr);
        SDL_FreeSurface(canvas);
    }
    SDL_UpdateWindowSurface(window_);
}

void WindowPresenter::refresh() {
    uint64_t now = SDL_GetTicks64();
    if (now >= blink_at_ms_) {
        blink_at_ms_ = now + blink_ms;
        if (frame_.text && frame_.cursor_row >= 0) {
            cursor_on_ = !cursor_on_;
            damaged_ = true;
        }
    }
    if (damaged_) repaint();
}

void WindowPresenter::closed() {
    // As F10 does: the orderly exit restores and flushes.
    end_run(0);
}

void WindowPresenter::handle(const SDL_Event& e) {
    switch (e.type) {
    case SDL_QUIT: closed();
    case SDL_WINDOWEVENT:
        switch (e.window.event) {
        case SDL_WINDOWEVENT_CLOSE: closed();
        case SDL_WINDOWEVENT_EXPOSED:
        case SDL_WINDOWEVENT_SHOWN:
        case SDL_WINDOWEVENT_RESTORED:
        case SDL_WINDOWEVENT_RESIZED:
        case SDL_WINDOWEVENT_SIZE_CHANGED: damaged_ = true; break;
        default: break;
        }
        break;
    case SDL_KEYDOWN: {
        const SDL_Keysym& k = e.key.keysym;
        swallow_text_ = false;
        if (k.sym == fullscreen_key) {
            if (e.key.repeat) break;
            fullscreen_ = !fullscreen_;
            SDL_SetWindowFullscreen(window_, fullscreen_ ? SDL_WINDOW_FULLSCREEN_DESKTOP : 0);
            damaged_ = true;
            break;
        }
        if (k.sym == SDLK_c && (k.mod & KMOD_CTRL) && !(k.mod & KMOD_ALT)) {
            request_stop(SIGINT);  // as in the terminal: Ctrl+C ends the run
            break;
        }
        KeyPress p = map_key(k.sym, k.mod);
        if (p.word) keys_.push_back(*p.word);
        swallow_text_ = p.swallows_text;
        break;
    }
    case SDL_TEXTINPUT: {
        if (swallow_text_) {
            swallow_text_ = false;
            break;
        }
        std::vector<uint16_t> words;
        map_text(e.text.text, words);
        keys_.insert(keys_.end(), words.begin(), words.end());
        break;
    }
    default: break;
    }
}

void WindowPresenter::drain() {
    SDL_PumpEvents();
    SDL_Event e;
    while (SDL_PeepEvents(&e, 1, SDL_GETEVENT, SDL_FIRSTEVENT, SDL_LASTEVENT) > 0) handle(e);
}

void WindowPresenter::pump(Pc& pc, const Run& run, bool wait) {
    if (!window_) return;
    for (;;) {
        poll_stop();
        drain();
        poll_stop();
        const bool got = !keys_.empty();
        while (!keys_.empty()) {
            pc.keys.push(keys_.front());
            keys_.pop_front();
        }
        refresh();
        if (!wait || got) return;
        pc.clock.waited();  // time passes for the PC too: a note may fade
        present(pc, run);
        uint64_t now = SDL_GetTicks64();
        uint64_t until_blink = blink_at_ms_ > now ? blink_at_ms_ - now : 0;
        SDL_WaitEventTimeout(nullptr, int(std::min<uint64_t>(until_blink + 1, wait_slice_ms)));
    }
}

void WindowPresenter::tick(Pc&) {
    if (!window_) return;
    uint64_t now = SDL_GetTicks64();
    if (now - last_tick_ms_ < tick_every_ms && last_tick_ms_ != 0) return;
    last_tick_ms_ = now;
    drain();
    refresh();
}

std::unique_ptr<Presenter> make_window_presenter(std::string& error) {
    auto w = std::make_unique<WindowPresenter>();
    if (!w->open(error)) return nullptr;
    return w;
}

}  // namespace velkor::plat
