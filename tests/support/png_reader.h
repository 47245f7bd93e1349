// Reads PNG screenshots back for checks.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

namespace nubilo::test {

struct RgbImage {
    int width = 0;
    int height = 0;
    std::vector<unsigned char> rgb;  // 3 bytes a pixel, top row first

    const unsigned char* At(int x, int y) const { return &rgb[(static_cast<std::size_t>(y) * width + x) * 3]; }
};

// False when the file is missing or not a PNG.
bool ReadPng(const std::string& path, RgbImage& image);

}  // namespace nubilo::test
