/*
 * Turns an XWD dump into packed RGB. The header is decoded into an array indexed by Field, and its
 * values are checked against the supported kinds and the file's length before image is touched.
 * Each pixel is then assembled into one integer in the file's byte order, and the colour masks
 * tell where its channels lie.
 */
#include "tests/support/xwd_reader.h"

#include <cstdint>
#include <fstream>
#include <iterator>
#include <vector>

namespace nubilo::test {
namespace {

// The header's fields, 32-bit each, in the order the format gives them.
enum Field {
    // kFields is the full count of 25, so the size check asks for 100 bytes although the last five
    // fields have no name here.
    kHeaderSize, kVersion, kFormat, kDepth, kWidth, kHeight, kXOffset, kByteOrder, kBitmapUnit, kBitOrder,
    kBitmapPad, kBitsPerPixel, kBytesPerLine, kVisualClass, kRedMask, kGreenMask, kBlueMask, kBitsPerRgb,
    kColormapEntries, kColours, kFields = 25
};

std::uint32_t BigEndian(const unsigned char* p)
{
    return (std::uint32_t{p[0]} << 24) | (std::uint32_t{p[1]} << 16) | (std::uint32_t{p[2]} << 8) | p[3];
}

// Counts the zero bits below the mask: 0xff0000 gives 16. A zero mask gives 0, as the loop would
// otherwise never end.
int ShiftOf(std::uint32_t mask)
{
    int shift = 0;
    while (mask != 0 && (mask & 1u) == 0) {
        mask >>= 1;
        ++shift;
    }
    return shift;
}

}  // namespace

bool ReadXwd(const std::string& path, RgbImage& image)
{
    std::ifstream in(path, std::ios::binary);
    const std::vector<unsigned char> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    if (bytes.size() < kFields * 4) return false;
    std::uint32_t h[kFields];
    for (int i = 0; i < kFields; ++i) h[i] = BigEndian(&bytes[static_cast<std::size_t>(i) * 4]);
    const std::uint32_t bpp = h[kBitsPerPixel];
    // Capping both sides at 16384 keeps the sizes computed below small enough for an int width and
    // height.
    if (h[kVersion] != 7 || h[kFormat] != 2 || (bpp != 24 && bpp != 32) || h[kWidth] == 0 || h[kHeight] == 0 ||
        h[kWidth] > 16384 || h[kHeight] > 16384)
        return false;
    // The pixels come after the header, whose stated size can exceed the fixed fields, and a
    // colour table of 12 bytes an entry.
    const std::size_t start = std::size_t{h[kHeaderSize]} + std::size_t{h[kColours]} * 12;
    const std::size_t line = h[kBytesPerLine];
    // A line may be longer than its pixels because of padding, so rows are stepped by line, not by
    // width.
    if (line < std::size_t{h[kWidth]} * (bpp / 8) || start + line * h[kHeight] > bytes.size()) return false;
    const int rs = ShiftOf(h[kRedMask]);
    const int gs = ShiftOf(h[kGreenMask]);
    const int bs = ShiftOf(h[kBlueMask]);
    image.width = static_cast<int>(h[kWidth]);
    image.height = static_cast<int>(h[kHeight]);
    image.rgb.assign(static_cast<std::size_t>(image.width) * image.height * 3, 0);
    const bool msbFirst = h[kByteOrder] == 1;
    const std::size_t step = bpp / 8;
    for (int y = 0; y < image.height; ++y)
        for (int x = 0; x < image.width; ++x) {
            const unsigned char* p = &bytes[start + static_cast<std::size_t>(y) * line + static_cast<std::size_t>(x) * step];
            std::uint32_t v = 0;
            // Takes the most significant byte first in either order: stored least significant
            // first, 33 22 11 00 (hex) becomes 0x00112233.
            for (std::size_t k = 0; k < step; ++k) v |= std::uint32_t{p[msbFirst ? k : step - 1 - k]} << (8 * (step - 1 - k));
            unsigned char* out = &image.rgb[(static_cast<std::size_t>(y) * image.width + x) * 3];
            // The cast keeps the low 8 bits: 0x00112233 shifted by 16 gives 0x11.
            out[0] = static_cast<unsigned char>(v >> rs);
            out[1] = static_cast<unsigned char>(v >> gs);
            out[2] = static_cast<unsigned char>(v >> bs);
        }
    return true;
}

}  // namespace nubilo::test
