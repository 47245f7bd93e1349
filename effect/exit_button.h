// The exit button: its size, the mask its image is built from, and its drawing over the frame.
#pragma once

#include "effect/palette.h"

#include <array>
#include <cstdint>

namespace nubilo::effect {

inline constexpr int kExitButtonSize = 16;
inline constexpr std::uint16_t kExitButtonMaskSet = 0x00FF;

using ExitButtonImage = RGB565[kExitButtonSize * kExitButtonSize];

// colour where the mask is set, black elsewhere.
void BuildExitButtonImage(RGB565 colour, ExitButtonImage& image);

// Opaque over the top-right corner of a width x height frame whose rows are back to back.
void DrawExitButton(const ExitButtonImage& image, RGB565* frame, std::uint32_t width, std::uint32_t height);

}  // namespace nubilo::effect

// 16 rows of 16, top row first: 0x00FF where the boxed X has a line, 0 elsewhere.
extern const std::array<std::uint16_t, nubilo::effect::kExitButtonSize * nubilo::effect::kExitButtonSize>
    kExitButtonMask;
