// Reads the program's TGA screen captures back for checks.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <vector>

namespace nubilo::test {

using Bgr = std::array<std::uint8_t, 3>;

// As a reader shows it: top row first, whichever way the file stores its rows.
struct TgaImage {
    int width = 0;
    int height = 0;
    std::vector<std::uint8_t> bgr;  // 3 bytes a pixel

    Bgr At(int x, int y) const
    {
        const std::size_t at = (static_cast<std::size_t>(y) * width + x) * 3;
        return {bgr[at], bgr[at + 1], bgr[at + 2]};
    }
};

// False when the file is missing or not an uncompressed 24-bit TGA without a colour map.
bool ReadTga(const std::filesystem::path& path, TgaImage& image);

}  // namespace nubilo::test
