// Reads back what the saving wrote: a PNG through libpng, a file as text.
#pragma once

#include <png.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace velkor::test {

struct Image {
    int width = 0, height = 0;
    std::vector<uint8_t> gray;  // one byte a pixel, 0..255
    bool at(int x, int y) const { return gray[size_t(y * width + x)] != 0; }
};

// Any PNG, expanded to 8-bit grey.
inline bool read_png(const std::string& path, Image& img) {
    png_image im{};
    im.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_file(&im, path.c_str())) return false;
    im.format = PNG_FORMAT_GRAY;
    img.width = int(im.width);
    img.height = int(im.height);
    img.gray.assign(PNG_IMAGE_SIZE(im), 0);
    bool ok = png_image_finish_read(&im, nullptr, img.gray.data(), 0, nullptr) != 0;
    png_image_free(&im);
    return ok;
}

inline std::vector<std::string> read_lines(const std::string& path) {
    std::ifstream in(path);
    std::vector<std::string> lines;
    for (std::string l; std::getline(in, l);) lines.push_back(l);
    return lines;
}

// A fresh directory, removed with all it holds.
class TempDir {
public:
    TempDir() {
        char tmpl[] = "/tmp/velkor-save-XXXXXX";
        path_ = mkdtemp(tmpl);
    }
    ~TempDir() { std::filesystem::remove_all(path_); }
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;
    const std::string& path() const { return path_; }
    std::string file(const std::string& name) const { return path_ + "/" + name; }
    bool has(const std::string& name) const { return std::filesystem::exists(file(name)); }

private:
    std::string path_;
};

}  // namespace velkor::test
