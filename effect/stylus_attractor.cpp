#include "effect/stylus_attractor.h"

using nubilo::effect::WrapAdd;
using nubilo::effect::WrapMul;
using nubilo::effect::WrapShl;
using nubilo::effect::WrapSub;

void cStylusAttractor::Update(const StylusPen& pen)
{
    if (pen.down) {
        mActive = true;
        // No lower bound while held: the reach keeps growing with the square root of -strength.
        mStrength = WrapAdd(mStrength, mStrengthStep);
        if (mStrength > mPeakStrength) mStrength = mPeakStrength;
        mCentreX = WrapShl(static_cast<std::int32_t>(pen.x), 12);
        mCentreY = WrapShl(static_cast<std::int32_t>(pen.y), 12);
    } else {
        mStrength = WrapSub(mStrength, mStrengthStep);
        mActive = false;
        if (mStrength < mRestStrength) mStrength = mRestStrength;
    }
}

void cStylusAttractor::ApplyForce(std::int32_t x, std::int32_t y, std::int32_t& velX, std::int32_t& velY) const
{
    if (!mActive) return;
    const std::int32_t dx = WrapSub(x, mCentreX) >> 6;  // 1/64 cell
    const std::int32_t dy = WrapSub(y, mCentreY) >> 6;
    const std::int32_t d2 = WrapAdd(WrapMul(dy, dy), WrapMul(dx, dx));
    if (d2 == 0) return;
    // Strength / distance^2; the quotient's low 32 bits are kept, as far pulls vanish and very
    // strong near ones wrap.
    const std::int64_t quotient = (std::int64_t{mStrength} * 4096) / std::int64_t{d2};
    const auto q = static_cast<std::int32_t>(static_cast<std::uint32_t>(static_cast<std::uint64_t>(quotient)));
    const std::int32_t f = q >> 6;
    velX = WrapAdd(velX, WrapMul(dx, f));
    velY = WrapAdd(velY, WrapMul(dy, f));
}

// Constant-initialised, so it exists before any code runs, the pen's first step among it.
constinit cStylusAttractor gStylusAttractor;
