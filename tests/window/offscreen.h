// A window presenter on SDL's offscreen video driver, and a look at the
// pixels of its window surface.
#pragma once

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "pc.h"
#include "support/harness.h"
#include "support/workdir.h"
#include "window/sdlwindow.h"

namespace velkor::test {

class OffscreenWindow : public ::testing::Test {
public:
    // The driver must be chosen before open, since SDL reads the variable when its video part
    // starts. If open fails, the assertion keeps the test body from running.
    void SetUp() override {
        setenv("SDL_VIDEODRIVER", "offscreen", 1);
        std::string error;
        ASSERT_TRUE(win.open(error)) << error;
    }
    void TearDown() override { win.finish(); }

    // 0xRRGGBB of a surface pixel.
    uint32_t rgb(int x, int y) const {
        SDL_Surface* s = SDL_GetWindowSurface(win.window());
        // The pitch is the length of a row in bytes and may include padding, so the row is found
        // by bytes and only then indexed as 32-bit pixels.
        auto* row = static_cast<const uint8_t*>(s->pixels) + y * s->pitch;
        uint32_t v = reinterpret_cast<const uint32_t*>(row)[x];
        uint8_t r, g, b;
        SDL_GetRGB(v, s->format, &r, &g, &b);
        return uint32_t(r) << 16 | uint32_t(g) << 8 | b;
    }
    int surface_width() const { return SDL_GetWindowSurface(win.window())->w; }
    int surface_height() const { return SDL_GetWindowSurface(win.window())->h; }

    // Only the key symbol and modifiers are filled in; the scancode stays 0, so a test can't rely
    // on it.
    void push_key(SDL_Keycode sym, uint16_t mod = KMOD_NONE) {
        SDL_Event e{};
        e.type = SDL_KEYDOWN;
        e.key.windowID = SDL_GetWindowID(win.window());
        e.key.keysym.sym = sym;
        e.key.keysym.mod = mod;
        SDL_PushEvent(&e);
    }
    void push_text(const char* utf8) {
        SDL_Event e{};
        e.type = SDL_TEXTINPUT;
        e.text.windowID = SDL_GetWindowID(win.window());
        // Text longer than the event's fixed array is cut to fit, with its terminator kept.
        SDL_strlcpy(e.text.text, utf8, sizeof e.text.text);
        SDL_PushEvent(&e);
    }
    void push_window_event(SDL_WindowEventID id) {
        SDL_Event e{};
        e.type = SDL_WINDOWEVENT;
        e.window.windowID = SDL_GetWindowID(win.window());
        e.window.event = uint8_t(id);
        SDL_PushEvent(&e);
    }

    // Declared before win and therefore destroyed after it, so the directory outlasts the
    // presenter.
    WorkDir dir;
    plat::WindowPresenter win;
};

constexpr uint32_t text_ink = 0xAAAAAA, graphics_ink = 0xFFFFFF;

}  // namespace velkor::test
