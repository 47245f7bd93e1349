#include "icon/icon_art.h"

#include "effect/exit_button.h"
#include "effect/heat_effect.h"
#include "platform/rgb565.h"

#include <algorithm>
#include <cmath>
#include <cstdarg>
#include <cstdio>
#include <map>

namespace nubilo::icon {
using nubilo::effect::kExitButtonSize;

namespace {

std::uint32_t Widen(RGB565 c)
{
    const nubilo::platform::Rgb888 w = nubilo::platform::WidenRgb565(c);
    return (std::uint32_t{w.r} << 16) | (std::uint32_t{w.g} << 8) | w.b;
}

int Distance(std::uint32_t a, std::uint32_t b)
{
    const int dr = static_cast<int>((a >> 16) & 0xFF) - static_cast<int>((b >> 16) & 0xFF);
    const int dg = static_cast<int>((a >> 8) & 0xFF) - static_cast<int>((b >> 8) & 0xFF);
    const int db = static_cast<int>(a & 0xFF) - static_cast<int>(b & 0xFF);
    return dr * dr + dg * dg + db * db;
}

// The default palette, as the effect builds it without a configuration file; built once.
struct DefaultEffect {
    cHeatEffect effect;
    DefaultEffect() { effect.BuildPalette(1.0f, 1.0f, 0.0f); }
};

const cHeatEffect& DefaultPalette()
{
    static const DefaultEffect built;
    return built.effect;
}

// The picture's geometry, in pixels of a size x size icon: a hot spot low and left of the centre,
// cooling outwards through the palette's bands; small icons show fewer bands so the rings stay
// rings.
struct Rings {
    double cx, cy, reach, coldest;
};

Rings RingsFor(int size)
{
    return {size * 0.42, size * 0.58, size * 0.85, size <= 16 ? 0.45 : (size <= 32 ? 0.25 : 0.0)};
}

std::uint32_t RingColour(const Rings& rings, double distance)
{
    const double d = distance / rings.reach;
    const double heat = d < 0.06 ? 1.5 : 1.0 - (1.0 - rings.coldest) * std::min(d, 1.0);
    return Widen(DefaultPalette().ColourForHeight(static_cast<Fixed12>(heat * 4096.0)));
}

// The boxed X over the top-right corner, opaque as the effect draws it, a third of the icon wide
// at least so that it reads at 16 pixels.
int ExitBoxSide(int size) { return std::max(8, (size * 3 + 4) / 8); }

const std::uint32_t kExitColour = Widen(0x00FF);

// printf-style text added to the end of out.
[[gnu::format(printf, 2, 3)]] void Append(std::string& out, const char* format, ...)
{
    char text[160];
    std::va_list args;
    va_start(args, format);
    const int n = std::vsnprintf(text, sizeof text, format, args);
    va_end(args);
    if (n > 0) out.append(text, std::min<std::size_t>(static_cast<std::size_t>(n), sizeof text - 1));
}

}  // namespace

std::vector<std::uint32_t> DrawIcon(int size)
{
    const Rings rings = RingsFor(size);
    std::vector<std::uint32_t> pixels(static_cast<std::size_t>(size) * size);
    for (int y = 0; y < size; ++y)
        for (int x = 0; x < size; ++x)
            pixels[static_cast<std::size_t>(y) * size + x] = RingColour(rings, std::hypot(x + 0.5 - rings.cx, y + 0.5 - rings.cy));
    const int box = ExitBoxSide(size);
    for (int y = 0; y < box; ++y) {
        for (int x = 0; x < box; ++x) {
            // Every mask cell this pixel covers counts, so that thin lines survive shrinking.
            bool line = false;
            for (int my = y * kExitButtonSize / box; my <= ((y + 1) * kExitButtonSize - 1) / box; ++my)
                for (int mx = x * kExitButtonSize / box; mx <= ((x + 1) * kExitButtonSize - 1) / box; ++mx)
                    line = line || kExitButtonMask[static_cast<std::size_t>(my) * kExitButtonSize + mx] != 0;
            pixels[static_cast<std::size_t>(y) * size + (size - box + x)] = line ? kExitColour : 0;
        }
    }
    return pixels;
}

std::vector<std::uint32_t> DrawDesktopIcon(int size)
{
    std::vector<std::uint32_t> pixels = DrawIcon(size);
    const double radius = size / 8.0;
    for (int y = 0; y < size; ++y) {
        for (int x = 0; x < size; ++x) {
            const double dx = std::max({radius - (x + 0.5), (x + 0.5) - (size - radius), 0.0});
            const double dy = std::max({radius - (y + 0.5), (y + 0.5) - (size - radius), 0.0});
            const double outside = std::hypot(dx, dy) - radius + 0.5;
            const double alpha = outside <= 0.0 ? 1.0 : (outside >= 1.0 ? 0.0 : 1.0 - outside);
            std::uint32_t& p = pixels[static_cast<std::size_t>(y) * size + x];
            p = (static_cast<std::uint32_t>(std::lround(alpha * 255.0)) << 24) | (p & 0xFFFFFF);
        }
    }
    return pixels;
}

std::string DrawSvgIcon()
{
    constexpr int size = kSvgIconSize;
    const Rings rings = RingsFor(size);
    std::string svg;
    Append(svg, "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n");
    Append(svg, "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"%d\" height=\"%d\" viewBox=\"0 0 %d %d\">\n", size,
           size, size, size);
    Append(svg, "<defs><clipPath id=\"corners\"><rect width=\"%d\" height=\"%d\" rx=\"%g\"/></clipPath></defs>\n", size,
           size, size / 8.0);
    Append(svg, "<g clip-path=\"url(#corners)\">\n");
    // The rings from the farthest corner inwards: each band a disc over the wider ones, its edge
    // where the colour changes.
    const double farthest = std::hypot(std::max(rings.cx, size - rings.cx), std::max(rings.cy, size - rings.cy));
    const double step = 1.0 / 16;
    std::uint32_t colour = RingColour(rings, farthest);
    Append(svg, "<rect width=\"%d\" height=\"%d\" fill=\"#%06X\"/>\n", size, size, colour);
    for (double r = farthest; r > 0; r -= step) {
        const std::uint32_t here = RingColour(rings, r);
        if (here == colour) continue;
        colour = here;
        Append(svg, "<circle cx=\"%g\" cy=\"%g\" r=\"%.3f\" fill=\"#%06X\"/>\n", rings.cx, rings.cy, r + step / 2, colour);
    }
    // The exit X: its box in black, then the mask's lines, one rectangle per run of a row.
    const int box = ExitBoxSide(size);
    const double cell = static_cast<double>(box) / kExitButtonSize;
    Append(svg, "<rect x=\"%d\" width=\"%d\" height=\"%d\" fill=\"#000000\"/>\n", size - box, box, box);
    Append(svg, "<path fill=\"#%06X\" d=\"", kExitColour);
    const auto set = [](int x, int y) { return kExitButtonMask[static_cast<std::size_t>(y) * kExitButtonSize + x] != 0; };
    for (int my = 0; my < kExitButtonSize; ++my) {
        for (int mx = 0; mx < kExitButtonSize;) {
            if (!set(mx, my)) {
                ++mx;
                continue;
            }
            int end = mx;
            while (end < kExitButtonSize && set(end, my)) ++end;
            Append(svg, "M%g %gh%gv%gh%gz", size - box + mx * cell, my * cell, (end - mx) * cell, cell, -(end - mx) * cell);
            mx = end;
        }
    }
    Append(svg, "\"/>\n</g>\n</svg>\n");
    return svg;
}

IndexedIcon ReduceTo16Colours(const std::vector<std::uint32_t>& pixels, int size)
{
    IndexedIcon icon;
    icon.size = size;
    const std::uint32_t exitColour = kExitColour;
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
