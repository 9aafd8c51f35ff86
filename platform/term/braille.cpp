#include "term/braille.h"

#include <algorithm>
#include <array>
#include <vector>

namespace velkor::plat {
namespace {

constexpr int W = Framebuffer::width;
constexpr int H = Framebuffer::height;
// 1:1 takes 320 x 50 cells; a larger terminal shows the picture at that size.
constexpr int full_cols = W / 2;
constexpr int full_rows = H / 4;

struct Span {
    int x0, x1;  // pixels, both included
};

char printable(char c) { return c >= 32 && c <= 126 ? c : '?'; }

}  // namespace

std::string braille_glyph(uint8_t dots) {
    static const std::array<std::string, 256> table = [] {
        std::array<std::string, 256> t;
        t[0].push_back(' ');
        for (int d = 1; d < 256; ++d) {
            int cp = 0x2800 + d;
            std::string& g = t[size_t(d)];
            g.push_back(char(0xE0 | (cp >> 12)));
            g.push_back(char(0x80 | ((cp >> 6) & 0x3F)));
            g.push_back(char(0x80 | (cp & 0x3F)));
        }
        return t;
    }();
    return table[dots];
}

char ascii_glyph(uint8_t dots) {
    constexpr uint8_t top = 0x01 | 0x02 | 0x08 | 0x10;     // rows 0 and 1
    constexpr uint8_t bottom = 0x04 | 0x20 | 0x40 | 0x80;  // rows 2 and 3
    if (dots == 0xFF) return '#';
    bool t = dots & top, b = dots & bottom;
    if (t && b) return ':';
    if (t) return '\'';
    if (b) return '.';
    return ' ';
}

Picture render_picture(const Framebuffer& fb, int cols, int rows, bool utf8) {
    Picture pic;
    if (cols <= 0 || rows <= 0) return pic;
    pic.cols = std::min(cols, full_cols);
    pic.rows = std::min(rows, full_rows);
    const int dw = pic.cols * 2, dh = pic.rows * 4;

    // Every pixel falls under exactly one dot, so shrinking loses no lit pixel.
    std::array<int, W> cell_col{};
    std::array<uint8_t, W> dot_col{};
    for (int x = 0; x < W; ++x) {
        int dx = x * dw / W;
        cell_col[size_t(x)] = dx / 2;
        dot_col[size_t(x)] = uint8_t(dx & 1);
    }

    // The pixels of a text are shown by its characters, not by dots.
    const auto& texts = fb.texts();
    std::vector<Span> spans;
    std::array<bool, W> masked_row{};

    std::vector<uint8_t> dots(size_t(pic.cols * pic.rows), 0);
    for (int y = 0; y < H; ++y) {
        int dy = y * dh / H;
        uint8_t* line = &dots[size_t(dy / 4 * pic.cols)];
        const uint8_t bits[2] = {braille_bit(0, dy & 3), braille_bit(1, dy & 3)};

        const bool* px = fb.row(y);
        spans.clear();
        for (const auto& t : texts)
            if (y >= t.y && y <= t.y + 7) spans.push_back({t.x, t.x + int(t.text.size()) * 8 - 1});
        if (!spans.empty()) {
            std::copy(px, px + W, masked_row.begin());
            for (const Span& s : spans)
                for (int x = std::max(s.x0, 0); x <= std::min(s.x1, W - 1); ++x) masked_row[size_t(x)] = false;
            px = masked_row.data();
        }
        // Rows are mostly dark: jump from lit pixel to lit pixel.
        for (const bool* p = std::find(px, px + W, true); p != px + W; p = std::find(p + 1, px + W, true)) {
            size_t x = size_t(p - px);
            line[cell_col[x]] |= bits[dot_col[x]];
        }
    }

    // Characters go on the row of the text's middle, centred on the cells
    // its pixels span, kept on the picture where they fit.
    std::vector<char> chars(dots.size(), 0);
    for (const auto& t : texts) {
        int n = int(t.text.size());
        if (n == 0 || t.y + 7 < 0 || t.y >= H) continue;
        int x0 = std::clamp(t.x, 0, W - 1), x1 = std::clamp(t.x + n * 8 - 1, 0, W - 1);
        if (t.x + n * 8 - 1 < 0 || t.x >= W) continue;
        int c0 = cell_col[size_t(x0)], c1 = cell_col[size_t(x1)];
        int start = c0 + (c1 - c0 + 1 - n) / 2;
        start = std::max(0, std::min(start, pic.cols - n));
        int r = std::clamp(t.y + 4, 0, H - 1) * dh / H / 4;
        for (int k = 0; k < n; ++k) {
            int c = start + k;
            if (c >= 0 && c < pic.cols) chars[size_t(r * pic.cols + c)] = printable(t.text[size_t(k)]);
        }
    }

    pic.cells.resize(dots.size());
    for (size_t i = 0; i < dots.size(); ++i) {
        if (chars[i]) pic.cells[i] = std::string(1, chars[i]);
        else if (utf8) pic.cells[i] = braille_glyph(dots[i]);
        else pic.cells[i] = std::string(1, ascii_glyph(dots[i]));
    }
    return pic;
}

}  // namespace velkor::plat
