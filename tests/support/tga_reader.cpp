/*
 * Loads the whole file, checks its header and exact length, then copies the rows into top-first
 * order, leaving the bytes of each pixel as stored.
 */
#include "tests/support/tga_reader.h"

#include "tests/support/file_text.h"

#include <string>

namespace nubilo::test {

bool ReadTga(const std::filesystem::path& path, TgaImage& image)
{
    const std::string bytes = ReadFile(path);
    const auto byte = [&](std::size_t i) { return static_cast<std::uint8_t>(bytes[i]); };
    // The length test comes first because the others index into the 18-byte header.
    if (bytes.size() < 18 || byte(1) != 0 || byte(2) != 2 || byte(16) != 24) return false;
    // Sizes are little-endian 16-bit: bytes 0x40, 0x01 give 64 + 256 = 320.
    image.width = byte(12) | byte(13) << 8;
    image.height = byte(14) | byte(15) << 8;
    // Byte 0 is the length of an optional ID field between header and pixels.
    const std::size_t offset = 18u + byte(0);
    const std::size_t row = static_cast<std::size_t>(image.width) * 3;
    if (bytes.size() != offset + row * static_cast<std::size_t>(image.height)) return false;
    const bool topFirst = (byte(17) & 0x20) != 0;
    image.bgr.resize(row * static_cast<std::size_t>(image.height));
    for (int stored = 0; stored < image.height; ++stored) {
        // Bottom-first with height 320, stored row 0 becomes y = 319.
        const int y = topFirst ? stored : image.height - 1 - stored;
        for (std::size_t i = 0; i < row; ++i)
            image.bgr[static_cast<std::size_t>(y) * row + i] = byte(offset + stored * row + i);
    }
    return true;
}

}  // namespace nubilo::test
