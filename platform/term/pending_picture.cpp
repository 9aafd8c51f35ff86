// Placeholder until the braille picture lands.
#include "term/picture.h"
namespace velkor::plat {
Picture render_picture(const Framebuffer&, int cols, int rows, bool) {
    Picture p;
    p.cols = cols;
    p.rows = rows;
    p.cells.assign(size_t(cols * rows), " ");
    return p;
}
}  // namespace velkor::plat
