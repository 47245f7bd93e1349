#include "effect/colour_mapping.h"

#include <cstddef>

void MapHeatToColour(const Fixed12* field, std::uint32_t gridWidth, std::uint32_t gridHeight,
                     const RGB565* palette, RGB565* image, RGB565* frame)
{
    if (gridWidth < 3 || gridHeight < 3) return;
    const std::size_t w = gridWidth - 2;
    const std::size_t h = gridHeight - 2;
    for (std::size_t y = 0; y < h; ++y) {
        const Fixed12* row = field + (y + 1) * gridWidth + 1;
        RGB565* imageRow = image + y * w;
        for (std::size_t x = 0; x < w; ++x) imageRow[x] = palette[PaletteIndexForHeight(row[x])];
        if (frame != nullptr) {
            RGB565* frameRow = frame + y * w;
            for (std::size_t x = 0; x < w; ++x) frameRow[x] = imageRow[x];
        }
    }
}
