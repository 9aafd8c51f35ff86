// The 640 x 200 one-bit graphics screen, plus the texts drawn on it, so that
// a presenter can show them as characters.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

namespace velkor::plat {

class Framebuffer {
public:
    static constexpr int width = 640;
    static constexpr int height = 200;

    struct Text {
        int x, y;  // top-left corner of the first 8 x 8 character
        std::string text;
    };

    // Every field as construction sets it, as on a PC just switched on: no
    // pixel lit, no text, not in graphics mode, the drawing operations'
    // settings at their defaults. The generation counts on, so that a
    // presenter sees the change.
    void reset();
    // The pixels and the texts, as cleardevice clears them.
    void clear();
    bool get(int x, int y) const { return bits_[y * width + x]; }
    // Row y, width pixels.
    const bool* row(int y) const { return &bits_[size_t(y) * width]; }
    // Out-of-screen pixels are clipped.
    void set(int x, int y, bool on) {
        if (x < 0 || y < 0 || x >= width || y >= height) return;
        bits_[y * width + x] = on;
        ++generation_;
    }
    void add_text(int x, int y, std::string text);
    // Forgets the texts that the box (corners included) covers in part.
    void drop_texts(int left, int top, int right, int bottom);
    const std::vector<Text>& texts() const { return texts_; }

    // True between initgraph and closegraph.
    bool active() const { return active_; }
    void set_active(bool on) {
        active_ = on;
        ++generation_;
    }
    uint64_t generation() const { return generation_; }

    // What the drawing operations keep between calls. It belongs to the
    // screen, so that every run of the program starts from a fresh one.
    struct Library {
        bool registered = false;  // the built-in driver is known
        int16_t result = 0;       // for graphresult
        int16_t write_mode = 0;
        int16_t fill_pattern = 1;  // solid...
        int16_t fill_color = 1;    // ...in the drawing colour, until setfillstyle
        int16_t color = 1;
        bool operator==(const Library&) const = default;
    };
    Library lib;

private:
    // The power-on state, which reset restores whole.
    std::array<bool, width * height> bits_{};
    std::vector<Text> texts_;
    bool active_ = false;
    uint64_t generation_ = 0;
};

}  // namespace velkor::plat
