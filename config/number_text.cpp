/*
 * Reads attribute numbers with strtoll and strtod, then narrows each result in steps that stay
 * defined for out-of-range values.
 */
#include "config/number_text.h"

#include <cfloat>
#include <cmath>
#include <cstdlib>
#include <limits>

namespace nubilo::config {

std::int32_t TextToInt(const char* text)
{
    const long long value = std::strtoll(text, nullptr, 10);
    // The unsigned steps keep the low 32 bits, so "4294967295" becomes -1.
    return static_cast<std::int32_t>(static_cast<std::uint32_t>(static_cast<unsigned long long>(value)));
}

double TextToDouble(const char* text) { return std::strtod(text, nullptr); }

float NarrowToFloat(double value)
{
    // Halfway between FLT_MAX and 2^128: from here on round-to-nearest-even gives infinity.
    constexpr double kOverflow = 0x1.ffffffp+127;
    constexpr float kInfinity = std::numeric_limits<float>::infinity();
    if (std::isnan(value)) return std::numeric_limits<float>::quiet_NaN();
    const double magnitude = std::fabs(value);
    if (magnitude >= kOverflow) return value < 0 ? -kInfinity : kInfinity;
    // Here the nearest float is still FLT_MAX, but a plain cast would be undefined.
    if (magnitude > FLT_MAX) return value < 0 ? -FLT_MAX : FLT_MAX;
    return static_cast<float>(value);
}

}  // namespace nubilo::config
