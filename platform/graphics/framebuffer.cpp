/*
 * Changes the screen's pixels and texts, advancing the generation with each call so that a
 * presenter can notice.
 */
#include "graphics/framebuffer.h"

#include <algorithm>

namespace velkor::plat {

void Framebuffer::reset() {
    // Kept aside because the assignment below sets generation_ back to 0.
    const uint64_t changes = generation_;
    *this = Framebuffer();
    generation_ = changes + 1;
}

void Framebuffer::clear() {
    bits_.fill(false);
    texts_.clear();
    ++generation_;
}

void Framebuffer::add_text(int x, int y, std::string text) {
    texts_.push_back({x, y, std::move(text)});
    ++generation_;
}

void Framebuffer::drop_texts(int left, int top, int right, int bottom) {
    std::erase_if(texts_, [&](const Text& t) {
        // Edges are inclusive: two characters at x = 10 cover 10 to 25.
        int tr = t.x + int(t.text.size()) * 8 - 1;
        int tb = t.y + 7;
        return t.x <= right && tr >= left && t.y <= bottom && tb >= top;
    });
    ++generation_;
}

}  // namespace velkor::plat
