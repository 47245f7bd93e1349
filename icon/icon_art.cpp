#include "icon/icon_art.h"

#include "effect/exit_button.h"
#include "effect/heat_effect.h"

#include <algorithm>
#include <cmath>
#include <map>

namespace nubilo::icon {
using nubilo::effect::kExitButtonSize;

namespace {

std::uint32_t Widen(RGB565 c)
{
    const unsigned r = (c >> 11) & 0x1F;
    const unsigned g = (c >> 5) & 0x3F;
    const unsigned b = c & 0x1F;
    return (((r << 3) | (r >> 2)) << 16) | (((g << 2) | (g >> 4)) << 8) | ((b << 3) | (b >> 2));
}

int Distance(std::uint32_t a, std::uint32_t b)
{
    const int dr = static_cast<int>((a >> 16) & 0xFF) - static_cast<int>((b >> 16) & 0xFF);
    const int dg = static_cast<int>((a >> 8) & 0xFF) - static_cast<int>((b >> 8) & 0xFF);
    const int db = static_cast<int>(a & 0xFF) - static_cast<int>(b & 0xFF);
    return dr * dr + dg * dg + db * db;
}

}  // namespace

std::vector<std::uint32_t> DrawIcon(int size)
{
    // The default palette and exit button colour, as the effect builds them without a
    // configuration file.
    static cHeatEffect effect;
    effect.BuildPalette(1.0f, 1.0f, 0.0f);
    const RGB565 exitColour = 0x00FF;

    std::vector<std::uint32_t> pixels(static_cast<std::size_t>(size) * size);
    // A hot spot low and left of the centre, cooling outwards through the palette's bands; small
    // icons show fewer bands so the rings stay rings.
    const double cx = size * 0.42;
    const double cy = size * 0.58;
    const double reach = size * 0.85;
    const double coldest = size <= 16 ? 0.45 : (size <= 32 ? 0.25 : 0.0);
    for (int y = 0; y < size; ++y) {
        for (int x = 0; x < size; ++x) {
            const double d = std::hypot(x + 0.5 - cx, y + 0.5 - cy) / reach;
            const double heat = d < 0.06 ? 1.5 : 1.0 - (1.0 - coldest) * std::min(d, 1.0);
            const auto fixed = static_cast<Fixed12>(heat * 4096.0);
            pixels[static_cast<std::size_t>(y) * size + x] = Widen(effect.ColourForHeight(fixed));
        }
    }
    // The boxed X over the top-right corner, opaque as the effect draws it, a third of the icon
    // wide at least so that it reads at 16 pixels.
    const int box = std::max(8, (size * 3 + 4) / 8);
    for (int y = 0; y < box; ++y) {
        for (int x = 0; x < box; ++x) {
            // Every mask cell this pixel covers counts, so that thin lines survive shrinking.
            bool line = false;
            for (int my = y * kExitButtonSize / box; my <= ((y + 1) * kExitButtonSize - 1) / box; ++my)
                for (int mx = x * kExitButtonSize / box; mx <= ((x + 1) * kExitButtonSize - 1) / box; ++mx)
                    line = line || kExitButtonMask[static_cast<std::size_t>(my) * kExitButtonSize + mx] != 0;
            pixels[static_cast<std::size_t>(y) * size + (size - box + x)] = line ? Widen(exitColour) : 0;
        }
    }
    return pixels;
}

IndexedIcon ReduceTo16Colours(const std::vector<std::uint32_t>& pixels, int size)
{
    IndexedIcon icon;
    icon.size = size;
    const std::uint32_t exitColour = Widen(0x00FF);
    std::vector<std::uint32_t> chosen = {0x000000, exitColour};
    std::map<std::uint32_t, int> counts;
    for (const std::uint32_t p : pixels)
        if (p != 0 && p != exitColour) ++counts[p];
    std::vector<std::pair<int, std::uint32_t>> byCount;
    for (const auto& [colour, count] : counts) byCount.emplace_back(count, colour);
    // Most frequent first; equal counts by colour, so the result never depends on map order.
    std::sort(byCount.begin(), byCount.end(),
              [](const auto& a, const auto& b) { return a.first != b.first ? a.first > b.first : a.second < b.second; });
    for (const auto& entry : byCount) {
        if (chosen.size() == 16) break;
        chosen.push_back(entry.second);
    }
    icon.colours = static_cast<int>(chosen.size());
    std::copy(chosen.begin(), chosen.end(), icon.palette.begin());
    icon.indices.resize(pixels.size());
    for (std::size_t i = 0; i < pixels.size(); ++i) {
        int best = 0;
        for (int k = 1; k < icon.colours; ++k)
            if (Distance(pixels[i], chosen[k]) < Distance(pixels[i], chosen[best])) best = k;
        icon.indices[i] = static_cast<std::uint8_t>(best);
    }
    return icon;
}

}  // namespace nubilo::icon
