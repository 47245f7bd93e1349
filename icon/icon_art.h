// The program's icon, drawn from the effect's own look: heat rings through the default palette,
// with the boxed exit X in the top-right corner.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

namespace nubilo::icon {

// size x size pixels, top row first, 0xRRGGBB.
std::vector<std::uint32_t> DrawIcon(int size);

// The desktop's form of it, 0xAARRGGBB: the corners rounded off with a radius of an eighth of
// the side, their edges softened by coverage.
std::vector<std::uint32_t> DrawDesktopIcon(int size);

// The same picture as a scalable SVG document, kSvgIconSize units a side: the rings as discs in
// their bands' colours, the exit X as its mask's squares, the corners rounded as the PNG icons'.
inline constexpr int kSvgIconSize = 256;
std::string DrawSvgIcon();

// The same picture in at most 16 colours: one palette index a pixel and the palette it indexes.
// Black and the exit X's colour are always among them; the rings get the most frequent of the
// rest, and every other pixel the nearest of those.
struct IndexedIcon {
    int size = 0;
    std::vector<std::uint8_t> indices;
    std::array<std::uint32_t, 16> palette{};
    int colours = 0;
};
IndexedIcon ReduceTo16Colours(const std::vector<std::uint32_t>& pixels, int size);

}  // namespace nubilo::icon
