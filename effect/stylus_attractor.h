// The stylus attractor: while the pen is down, pulls live particles towards it, harder the
// longer the pen stays down.
#pragma once

#include "effect/fixed12.h"

#include <cstdint>

// The pen as the attractor follows it: its position in display pixels, taken as heat-grid cells.
struct StylusPen {
    bool down = false;
    std::uint32_t x = 0;
    std::uint32_t y = 0;
};

class cStylusAttractor {
public:
    // Once per step, before emission and before any particle moves: follows the pen.
    void Update(const StylusPen& pen);

    // Adds the pull on a particle at (x, y) to its velocity; nothing while the pen is up.
    void ApplyForce(std::int32_t x, std::int32_t y, std::int32_t& velX, std::int32_t& velY) const;

    Fixed12 mStrength = -4096;       // negative pulls towards the centre
    Fixed12 mRestStrength = -4096;   // floor while the pen is up
    Fixed12 mPeakStrength = -14336;  // ceiling while the pen is down
    Fixed12 mStrengthStep = -204;    // change per step
    bool mActive = false;            // the pen was down at the last Update
    Fixed12 mCentreX = 0;            // heat-grid cells
    Fixed12 mCentreY = 0;
};

extern cStylusAttractor gStylusAttractor;
