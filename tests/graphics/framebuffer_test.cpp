// The graphics screen's one reset: whatever was drawn and set, it is then as
// a fresh screen, and a presenter sees that it changed.
#include <gtest/gtest.h>

#include "graphics/framebuffer.h"

namespace velkor::plat {
namespace {

// The mode and library settings are compared with a newly constructed Framebuffer, so a changed
// default needs no edit here. Pixels and texts are checked outright, since a fresh screen has
// none. The ASSERT inside the loop stops at the first lit pixel and leaves only this helper; the
// calling test goes on.
void expect_fresh(const Framebuffer& f) {
    const Framebuffer fresh;
    for (int y = 0; y < Framebuffer::height; ++y)
        for (int x = 0; x < Framebuffer::width; ++x) ASSERT_FALSE(f.get(x, y)) << x << "," << y;
    EXPECT_TRUE(f.texts().empty());
    EXPECT_EQ(f.active(), fresh.active());
    EXPECT_EQ(f.lib, fresh.lib);
}

TEST(Framebuffer, ANewOneIsBlankOutOfGraphicsWithTheDefaultSettings) {
    Framebuffer f;
    expect_fresh(f);
    EXPECT_FALSE(f.active());
    EXPECT_EQ(f.lib, Framebuffer::Library{});
}

TEST(Framebuffer, ResetSetsEveryFieldBackAndCountsAsAChange) {
    Framebuffer f;
    f.set(0, 0, true);
    f.set(639, 199, true);
    f.add_text(8, 8, "ms/div");
    f.set_active(true);
    f.lib.registered = true;
    f.lib.result = -3;
    f.lib.write_mode = 1;
    f.lib.fill_pattern = 0;
    f.lib.fill_color = 0;
    f.lib.color = 0;
    // Read after the last drawing call and setting, so only reset() can account for the higher
    // number expected below.
    const uint64_t before = f.generation();
    f.reset();
    expect_fresh(f);
    EXPECT_GT(f.generation(), before);
}

TEST(Framebuffer, ClearLeavesTheModeAndTheSettings) {
    Framebuffer f;
    f.set_active(true);
    f.lib.color = 0;
    f.set(3, 4, true);
    f.add_text(0, 0, "x");
    f.clear();
    EXPECT_FALSE(f.get(3, 4));
    EXPECT_TRUE(f.texts().empty());
    EXPECT_TRUE(f.active());
    EXPECT_EQ(f.lib.color, 0);
}

}  // namespace
}  // namespace velkor::plat
