// A one-bit picture through the PNG writer, read back by libpng's own reader.
#include <gtest/gtest.h>

#include <cstdio>
#include <memory>
#include <string>

#include "formats/png.h"
#include "support/pngread.h"

namespace velkor::test {
namespace {

struct PictureCase {
    const char* name;
    int width, height;
};

class PngPicture : public testing::TestWithParam<PictureCase> {};

// Something in every corner and a slope that tells rows and columns apart;
// widths that are not a multiple of 8 end a row inside its last byte.
TEST_P(PngPicture, ReadBackEqualsThePixels) {
    const PictureCase& c = GetParam();
    auto pixels = std::make_unique<bool[]>(size_t(c.width) * size_t(c.height));
    auto at = [&](int x, int y) -> bool& { return pixels[size_t(y) * size_t(c.width) + size_t(x)]; };
    for (int x = 0; x < c.width; ++x) at(x, (c.height - 1) - (x * 7) % c.height) = true;
    at(0, 0) = at(c.width - 1, 0) = at(0, c.height - 1) = at(c.width - 1, c.height - 1) = true;

    std::string error, bytes;
    ASSERT_TRUE(plat::encode_png(plat::OneBitImage{c.width, c.height, pixels.get()}, bytes, error)) << error;
    TempDir d;
    std::FILE* f = std::fopen(d.file("a.png").c_str(), "wb");
    ASSERT_TRUE(f);
    std::fwrite(bytes.data(), 1, bytes.size(), f);
    std::fclose(f);

    Image img;
    ASSERT_TRUE(read_png(d.file("a.png"), img));
    ASSERT_EQ(img.width, c.width);
    ASSERT_EQ(img.height, c.height);
    for (int y = 0; y < c.height; ++y)
        for (int x = 0; x < c.width; ++x) ASSERT_EQ(img.at(x, y), at(x, y)) << x << "," << y;
}

INSTANTIATE_TEST_SUITE_P(Png, PngPicture,
                         testing::Values(PictureCase{"GraphicsScreen640x200", 640, 200},
                                         PictureCase{"Odd13x5", 13, 5}, PictureCase{"OnePixel", 1, 1}),
                         [](const auto& i) { return std::string(i.param.name); });

}  // namespace
}  // namespace velkor::test
