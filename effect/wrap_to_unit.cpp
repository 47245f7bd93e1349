#include "effect/wrap_to_unit.h"

#include <cmath>

namespace nubilo::effect {

float WrapToUnit(float v)
{
    if (v >= 0.0f && v <= 1.0f) return v;  // -0.0 included, unchanged
    if (std::isnan(v)) return 0.0f;
    if (std::isinf(v)) return v > 0.0f ? 1.0f : 0.0f;
    // fmod is exact, and so is every unit step of the loop this replaces until the value is
    // within one unit of the range; only the final step below 0 rounds, here as there.
    const float rest = std::fmod(v, 1.0f);
    if (v > 1.0f) return rest == 0.0f ? 1.0f : rest;
    return rest == 0.0f ? 0.0f : rest + 1.0f;
}

}  // namespace nubilo::effect
