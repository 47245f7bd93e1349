// A fixed pool of particles that fall from the top edge, bounce off the grid's edges, live for
// 12 seconds and set the cell under them hot at every step.
#pragma once

#include "effect/fixed12.h"
#include "effect/stylus_attractor.h"

#include <cstdint>

inline constexpr int kMaxParticles = 512;
inline constexpr Fixed12 kParticleLifetime = 49152;  // 12.0 s
inline constexpr Fixed12 kSpeedDamping = 3932;       // about 0.96; used as 3932 >> 6 = 61/64
inline constexpr Fixed12 kMaxSpeedSquared = 16384;   // damping applies above 2 cells per step
inline constexpr Fixed12 kParticleHeat = 40960;      // 10.0

namespace nubilo::effect {

// Bounds of the random draws: the source gives 0 to 32767.
inline constexpr std::int32_t kMaxDrawBound = 32767;

}  // namespace nubilo::effect

class cParticle {
public:
    // One step on a heat buffer of width x height cells at simulated time now: pull, damp, move,
    // age, bounce, heat.
    void Step(std::int32_t* heat, std::int32_t width, std::int32_t height, Fixed12 now);
    void LimitSpeed();
    void Bounce(std::int32_t width, std::int32_t height);

    Fixed12 mX = 0;     // cells
    Fixed12 mY = 0;
    Fixed12 mVelX = 0;  // cells per step; positive y is downwards
    Fixed12 mVelY = 0;
    Fixed12 mBirthTime = 0;
    Fixed12 mDeathTime = 0;
    bool mAlive = false;
};

class cParticleSystem {
public:
    void SetBounds(std::int32_t width, std::int32_t height);
    void SetEmissionRate(float rate);  // particles per second
    void SetSpeedRange(std::uint32_t minSpeed, std::uint32_t maxSpeed);  // cells per second

    // One step at simulated time now, already advanced for it: the attractor following the pen,
    // at most one emission, then every slot in index order.
    void Update(std::int32_t* heat, Fixed12 now, const StylusPen& pen);

    std::int32_t mBoundsWidth = 0;
    std::int32_t mBoundsHeight = 0;
    Fixed12 mEmitCountdown = 0;
    std::int32_t mNextSlot = 0;
    std::uint32_t mMinSpeed = 200;
    std::uint32_t mSpeedRange = 200;
    Fixed12 mEmitInterval = 1638400;  // unusable until SetEmissionRate; Init sets it
    cParticle mParticles[kMaxParticles];
};

extern cParticleSystem gParticleSystem;

namespace nubilo::effect {

// A value bounded by n from a draw r of the 15-bit source: r / (32767 / n), 0 up to a little over
// n. A bound of 0 or less gives 0 and one above 32767 is taken as 32767: there the division would
// have no divisor.
std::int32_t ScaleDraw(std::int32_t r, std::int64_t n);

// Draws from the random source and scales: always one draw, whatever the bound.
std::int32_t DrawBounded(std::int64_t n);

}  // namespace nubilo::effect
