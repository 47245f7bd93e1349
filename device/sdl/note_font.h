// A plain 5x7 bitmap font of printable ASCII, for the few words the window itself shows over
// the picture: the note of a saved capture in full screen, where no title bar can say it.
#pragma once

#include <array>
#include <cstdint>

namespace nubilo::device {

inline constexpr int kGlyphWidth = 5;
inline constexpr int kGlyphHeight = 7;
// From one glyph's left edge to the next's: one blank column between them.
inline constexpr int kGlyphAdvance = kGlyphWidth + 1;

using GlyphRows = std::array<std::uint8_t, kGlyphHeight>;

// The rows of c's glyph, top first; bit 4 of a row is its leftmost column. Anything outside
// printable ASCII shows as '?'.
const GlyphRows& Glyph(char c);

}  // namespace nubilo::device
