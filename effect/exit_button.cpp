/*
 * Turns a character drawing into a mask at compile time, colours that mask into an image, and
 * copies the image row by row into the frame. The image must be built before it is drawn, because
 * drawing reads only the image and never the mask.
 */
#include "effect/exit_button.h"

#include <algorithm>
#include <cstring>

using nubilo::effect::kExitButtonMaskSet;
using nubilo::effect::kExitButtonSize;

namespace {

// Only '#' sets a cell; each string needs 16 characters, since the mask loop reads columns 0 to
// 15.
constexpr const char* kExitButtonRows[kExitButtonSize] = {
    "################", "###..........###", "#.##........##.#", "#..##......##..#",
    "#...##....##...#", "#....##..##....#", "#.....#.##.....#", "#.....###......#",
    "#.....###......#", "#.....####.....#", "#....##..##....#", "#...##....##...#",
    "#..##......##..#", "#.##........##.#", "###..........###", "################",
};

constexpr std::array<std::uint16_t, kExitButtonSize * kExitButtonSize> MakeExitButtonMask()
{
    std::array<std::uint16_t, kExitButtonSize * kExitButtonSize> mask{};
    for (int r = 0; r < kExitButtonSize; ++r)
        for (int c = 0; c < kExitButtonSize; ++c)
            mask[r * kExitButtonSize + c] = kExitButtonRows[r][c] == '#' ? kExitButtonMaskSet : 0;
    return mask;
}

}  // namespace

// constinit forces compile-time initialisation, so constructors of other global objects can
// already read the mask.
constinit const std::array<std::uint16_t, kExitButtonSize * kExitButtonSize> kExitButtonMask = MakeExitButtonMask();

namespace nubilo::effect {

void BuildExitButtonImage(RGB565 colour, ExitButtonImage& image)
{
    for (int k = 0; k < kExitButtonSize * kExitButtonSize; ++k) image[k] = kExitButtonMask[k] != 0 ? colour : RGB565{0};
}

// The black cells are drawn too. On a display narrower or shorter than the button only the part
// that lies on the display is drawn: its right columns and top rows.
void DrawExitButton(const ExitButtonImage& image, RGB565* frame, std::uint32_t width, std::uint32_t height)
{
    const std::uint32_t columns = std::min<std::uint32_t>(width, kExitButtonSize);
    const std::uint32_t rows = std::min<std::uint32_t>(height, kExitButtonSize);
    // At width 10, columns is 10 and firstColumn 6: image columns 6 to 15 land in frame columns 0
    // to 9.
    const std::uint32_t firstColumn = kExitButtonSize - columns;
    for (std::uint32_t r = 0; r < rows; ++r) {
        // columns never exceeds width, so the subtraction cannot wrap; at width 240, row 2 starts
        // at 2 * 240 + 224 = 704.
        RGB565* out = frame + static_cast<std::size_t>(r) * width + (width - columns);
        std::memcpy(out, &image[r * kExitButtonSize + firstColumn], columns * sizeof(RGB565));
    }
}

}  // namespace nubilo::effect
