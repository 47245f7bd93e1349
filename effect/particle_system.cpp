#include "effect/particle_system.h"

#include "platform/random.h"

#include <cmath>

using nubilo::effect::FixedMul;
using nubilo::effect::WrapAdd;
using nubilo::effect::WrapMul;
using nubilo::effect::WrapNeg;
using nubilo::effect::WrapShl;
using nubilo::effect::WrapSub;

namespace nubilo::effect {

std::int32_t ScaleDraw(std::int32_t r, std::int64_t n)
{
    if (n <= 0) return 0;
    const auto bound = static_cast<std::int32_t>(n > kMaxDrawBound ? kMaxDrawBound : n);
    return r / (kMaxDrawBound / bound);
}

std::int32_t DrawBounded(std::int64_t n) { return ScaleDraw(nubilo::platform::CrtRand(), n); }

}  // namespace nubilo::effect

using nubilo::effect::DrawBounded;
using nubilo::effect::kMaxDrawBound;

void cParticleSystem::SetBounds(std::int32_t width, std::int32_t height)
{
    mBoundsWidth = width;
    mBoundsHeight = height;
}

void cParticleSystem::SetEmissionRate(float rate)
{
    const float interval = 4096.0f / rate;
    // Checked before converting: a quotient outside int32 (a rate of 0 or one very near it) or
    // NaN has no defined conversion. NaN gets the longest interval, like a rate of +0.
    if (std::isnan(interval) || interval > static_cast<float>(kMaxDrawBound)) {
        mEmitInterval = kMaxDrawBound;
    } else if (interval < 1.0f) {
        mEmitInterval = 1;
    } else {
        mEmitInterval = static_cast<std::int32_t>(interval);
    }
}

namespace {

// Reduces by 32766 while above 32767, in one step: values above 32767 land on 2 to 32767.
std::uint32_t ReduceSpeed(std::uint32_t v)
{
    constexpr std::uint32_t kLimit = kMaxDrawBound;
    return v > kLimit ? (v - 2) % (kLimit - 1) + 2 : v;
}

}  // namespace

void cParticleSystem::SetSpeedRange(std::uint32_t minSpeed, std::uint32_t maxSpeed)
{
    // The range is the sum, not the maximum: fall speeds run up to about 2 x min + max.
    mMinSpeed = ReduceSpeed(minSpeed);
    mSpeedRange = ReduceSpeed(minSpeed + maxSpeed);
}

void cParticleSystem::Update(std::int32_t* heat, Fixed12 now, const StylusPen& pen)
{
    gStylusAttractor.Update(pen);

    mEmitCountdown = WrapSub(mEmitCountdown, kFrameStep);
    if (mEmitCountdown < 0) {
        // Replaced, not added to: time by which the countdown overran is dropped.
        mEmitCountdown = DrawBounded(mEmitInterval);
        cParticle& p = mParticles[mNextSlot];
        p.mAlive = true;
        p.mX = WrapShl(DrawBounded(static_cast<std::uint32_t>(mBoundsWidth)), 12);
        p.mY = 0;
        p.mVelX = 0;
        const std::uint32_t speed = mMinSpeed + static_cast<std::uint32_t>(DrawBounded(mSpeedRange));
        p.mVelY = FixedMul(WrapShl(static_cast<std::int32_t>(speed), 12), kFrameStep);  // per second -> per step
        p.mBirthTime = now;
        p.mDeathTime = WrapAdd(p.mBirthTime, kParticleLifetime);
        mNextSlot = mNextSlot + 1 >= kMaxParticles ? 0 : mNextSlot + 1;
    }

    for (cParticle& p : mParticles) p.Step(heat, mBoundsWidth, mBoundsHeight, now);
}

void cParticle::Step(std::int32_t* heat, std::int32_t width, std::int32_t height, Fixed12 now)
{
    if (!mAlive) return;
    gStylusAttractor.ApplyForce(mX, mY, mVelX, mVelY);
    LimitSpeed();
    mX = WrapAdd(mX, mVelX);
    mY = WrapAdd(mY, mVelY);

    // The wrapping difference keeps ages right when the clock wraps after about 6 days.
    if (WrapSub(now, mDeathTime) > 0) {
        mAlive = false;
        return;
    }
    Bounce(width, height);

    const std::int64_t index = std::int64_t{mY >> 12} * width + (mX >> 12);
    if (index >= 0 && index < std::int64_t{width} * height) heat[index] = kParticleHeat;
}

void cParticle::LimitSpeed()
{
    const std::int32_t sx = mVelX >> 6;
    const std::int32_t sy = mVelY >> 6;
    const std::int32_t s = WrapAdd(WrapMul(sx, sx), WrapMul(sy, sy));
    if (s > kMaxSpeedSquared) {
        mVelX = WrapMul(sx, kSpeedDamping >> 6);
        mVelY = WrapMul(sy, kSpeedDamping >> 6);
    }
}

void cParticle::Bounce(std::int32_t width, std::int32_t height)
{
    // Clamped onto the edge, not mirrored; the far edges themselves are allowed positions.
    const std::int32_t right = WrapShl(width, 12);
    const std::int32_t bottom = WrapShl(height, 12);
    if (mX < 0) {
        mX = 0;
        mVelX = WrapNeg(mVelX);
    }
    if (mY < 0) {
        mY = 0;
        mVelY = WrapNeg(mVelY);
    }
    if (mX > right) {
        mX = right;
        mVelX = WrapNeg(mVelX);
    }
    if (mY > bottom) {
        mY = bottom;
        mVelY = WrapNeg(mVelY);
    }
}

// Constant-initialised: built before anything else runs, as the first of the effect's objects.
constinit cParticleSystem gParticleSystem;
