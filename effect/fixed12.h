// Fixed12: signed 32-bit fixed point with 12 fraction bits (4096 = 1.0). Its arithmetic wraps in
// 32 bits like the handheld's; signed overflow is undefined in C++, so every operation that may
// leave the range goes through unsigned and converts back (modular since C++20). Right shifts of
// signed values are arithmetic (they floor), which C++20 guarantees.
#pragma once

#include "platform/step_length.h"

#include <cstdint>

using Fixed12 = std::int32_t;

inline constexpr Fixed12 kFixed12One = 4096;

// The fixed simulation step: 136/4096 s, about 30 steps a second.
inline constexpr Fixed12 kFrameStep = nubilo::platform::kStepIn4096ths;

namespace nubilo::effect {

constexpr std::int32_t WrapAdd(std::int32_t a, std::int32_t b)
{
    return static_cast<std::int32_t>(static_cast<std::uint32_t>(a) + static_cast<std::uint32_t>(b));
}

constexpr std::int32_t WrapSub(std::int32_t a, std::int32_t b)
{
    return static_cast<std::int32_t>(static_cast<std::uint32_t>(a) - static_cast<std::uint32_t>(b));
}

constexpr std::int32_t WrapMul(std::int32_t a, std::int32_t b)
{
    return static_cast<std::int32_t>(static_cast<std::uint32_t>(a) * static_cast<std::uint32_t>(b));
}

constexpr std::int32_t WrapNeg(std::int32_t a) { return static_cast<std::int32_t>(0u - static_cast<std::uint32_t>(a)); }

// Shift counts are 0 to 31.
constexpr std::int32_t WrapShl(std::int32_t a, unsigned count)
{
    return static_cast<std::int32_t>(static_cast<std::uint32_t>(a) << count);
}

// Product of two Fixed12 values, formed from operands reduced to 6 fraction bits each.
constexpr Fixed12 FixedMul(Fixed12 a, Fixed12 b) { return WrapMul(a >> 6, b >> 6); }

}  // namespace nubilo::effect
