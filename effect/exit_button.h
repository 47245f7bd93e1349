// The exit button's size and the mask its image is built from.
#pragma once

#include <array>
#include <cstdint>

namespace nubilo::effect {

inline constexpr int kExitButtonSize = 16;
inline constexpr std::uint16_t kExitButtonMaskSet = 0x00FF;

}  // namespace nubilo::effect

// 16 rows of 16, top row first: 0x00FF where the boxed X has a line, 0 elsewhere.
extern const std::array<std::uint16_t, nubilo::effect::kExitButtonSize * nubilo::effect::kExitButtonSize>
    kExitButtonMask;
