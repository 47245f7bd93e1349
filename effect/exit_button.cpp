// cHeatEffect's exit button: the mask, the image built from it and its drawing over the frame.
#include "effect/exit_button.h"
#include "effect/heat_effect.h"

#include <algorithm>
#include <cstring>

using nubilo::effect::kExitButtonMaskSet;
using nubilo::effect::kExitButtonSize;

namespace {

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

constinit const std::array<std::uint16_t, kExitButtonSize * kExitButtonSize> kExitButtonMask = MakeExitButtonMask();

void cHeatEffect::BuildExitButtonImage()
{
    for (int k = 0; k < kExitButtonSize * kExitButtonSize; ++k)
        mExitButtonImage[k] = kExitButtonMask[k] != 0 ? mExitButtonColour : RGB565{0};
}

// Opaque over the top-right corner, the black cells too. On a display narrower or shorter than
// the button only the part that lies on the display is drawn: its right columns and top rows.
void cHeatEffect::DrawExitButton(RGB565* frame, std::uint32_t width, std::uint32_t height) const
{
    const std::uint32_t columns = std::min<std::uint32_t>(width, kExitButtonSize);
    const std::uint32_t rows = std::min<std::uint32_t>(height, kExitButtonSize);
    const std::uint32_t firstColumn = kExitButtonSize - columns;
    for (std::uint32_t r = 0; r < rows; ++r) {
        RGB565* out = frame + static_cast<std::size_t>(r) * width + (width - columns);
        std::memcpy(out, &mExitButtonImage[r * kExitButtonSize + firstColumn], columns * sizeof(RGB565));
    }
}
