/*
 * Follows particles from emission through force-free flight, damping and bouncing to removal, and
 * checks the heat they leave in the field. Some tests drive the whole effect through Update, where
 * emission, clock and field take part; others call Bounce, Step or LimitSpeed on a single particle
 * built by Resting. The setters and ScaleDraw are checked from tables of inputs and stored
 * results. Positions and velocities are fixed point with 12 fraction bits, so 4096 is one cell,
 * and the clock advances by 136 per step.
 */
#include "effect_fixture.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <vector>

namespace {

using nubilo::effect::ScaleDraw;
using ParticleTest = EffectTest;

// A particle that lives for the whole test unless it is meant to die.
cParticle Resting(Fixed12 x, Fixed12 y, Fixed12 velX = 0, Fixed12 velY = 0)
{
    cParticle p;
    p.mAlive = true;
    p.mX = x;
    p.mY = y;
    p.mVelX = velX;
    p.mVelY = velY;
    p.mBirthTime = gHeatEffect.mTotalTime;
    // Relative to the current clock, so the particle outlives some 735 steps of 136 wherever the
    // clock stands.
    p.mDeathTime = gHeatEffect.mTotalTime + 100000;
    return p;
}

TEST_F(ParticleTest, DefaultRateEmitsOneParticlePerStepIntoTheRing)
{
    // A particle lasts 362 steps and the ring has 512 slots, so a slot is free again well before
    // its turn: slot 0 is filled in step 1, emptied in step 363 and refilled in step 513. From
    // step 363 on, each birth is matched by a death and the live count stays at 362.
    for (int n = 1; n <= 513; ++n) {
        gHeatEffect.Update(kFrameStep);
        ASSERT_EQ(LiveParticles(), std::min(n, 362)) << "step " << n;
        ASSERT_EQ(gParticleSystem.mNextSlot, n % 512) << "step " << n;
    }
    EXPECT_EQ(gParticleSystem.mParticles[0].mBirthTime, 513 * 136) << "the 513th particle took slot 0";
    EXPECT_EQ(gParticleSystem.mParticles[1].mBirthTime, 2 * 136);
}

TEST_F(ParticleTest, NewParticleFallsFromTheTopAndWritesItsHeat)
{
    gParticleSystem.SetSpeedRange(200, 0u - 200u);  // a range of 0: the speed is exactly 200
    gHeatEffect.Update(kFrameStep);
    const cParticle& p = gParticleSystem.mParticles[0];
    ASSERT_TRUE(p.mAlive);
    EXPECT_EQ(p.mVelX, 0);
    // 25600 is 6.25 cells. Damping computes (25600 >> 6) * 61 = 24400, or 5.96 cells, which is why
    // the particle is found in row 5.
    EXPECT_EQ(p.mVelY, 24400) << "200 per second is 25600 a step, damped once";
    EXPECT_EQ(p.mY >> 12, 5);
    EXPECT_EQ(p.mX & 0xFFF, 0) << "born on the left edge of a column";
    // The grid is 242 cells wide, with columns 0 to 241, but the largest draw reaches the bound
    // itself, so 242 is a legal birth column.
    EXPECT_LE(p.mX >> 12, 242);
    EXPECT_EQ(p.mBirthTime, 136);
    EXPECT_EQ(p.mDeathTime, 136 + kParticleLifetime);
    EXPECT_EQ(Cell(Previous(), p.mX >> 12, 5), kParticleHeat);
}

TEST_F(ParticleTest, LifetimeIs362Steps)
{
    gHeatEffect.Update(kFrameStep);  // emits into slot 0 at T = 136
    // Without this, later particles would write the same heat value and the count at the end could
    // not be 0.
    StopEmission();
    const cParticle& p = gParticleSystem.mParticles[0];
    for (int n = 0; n < 361; ++n) gHeatEffect.Update(kFrameStep);
    ASSERT_EQ(gHeatEffect.mTotalTime, 136 + 49096);
    ASSERT_TRUE(p.mAlive) << "still stepped at T + 49096";
    EXPECT_EQ(Cell(Previous(), p.mX >> 12, p.mY >> 12), kParticleHeat);

    // The 362nd step after birth brings the clock to exactly the death time, 136 + 49232; reaching
    // it is enough to be removed.
    gHeatEffect.Update(kFrameStep);
    EXPECT_FALSE(p.mAlive) << "removed at T + 49232";
    const Fixed12* field = Previous();
    EXPECT_EQ(std::count(field, field + gHeatEffect.mCellCount, kParticleHeat), 0) << "no heat in the removal step";
}

TEST_F(ParticleTest, ClockWrapNeitherKillsNorImmortalises)
{
    // The clock reaches its maximum after 100 steps and wraps in the 101st. The first particle's
    // death time, 49232 after its birth, has already wrapped to a negative number, so a plain
    // comparison of now against death would remove it at once. The 800 steps then cover more than
    // two lifetimes.
    gHeatEffect.mTotalTime = std::numeric_limits<std::int32_t>::max() - 136 * 100;
    for (int n = 1; n <= 800; ++n) {
        gHeatEffect.Update(kFrameStep);
        ASSERT_EQ(LiveParticles(), std::min(n, 362)) << "step " << n;
    }
    EXPECT_LT(gHeatEffect.mTotalTime, 0) << "the clock did wrap";
}

TEST_F(ParticleTest, ParticleHeatIsWrittenAfterTheHotSpot)
{
    StopEmission();
    PenDownAt(50, 60);
    // Placed exactly on the pen, where the attractor exerts no force, so the particle stays in the
    // cell that the hot spot heats. Finding exactly kParticleHeat there shows that the later write
    // replaces the value and does not add to it.
    gParticleSystem.mParticles[7] = Resting(50 << 12, 60 << 12);
    gHeatEffect.Update(kFrameStep);
    EXPECT_EQ(Cell(Previous(), 50, 60), kParticleHeat);
}

// Bounce takes its limits in cells. A particle past an edge is put on that edge, not mirrored, and
// its velocity turns inwards: y = -4096 becomes 0, not 4096. Standing exactly on the far edge is
// still inside and changes nothing.
TEST_F(ParticleTest, BounceClampsOntoTheEdges)
{
    const std::int32_t right = 10 << 12;
    const std::int32_t bottom = 8 << 12;
    const struct {
        const char* label;
        Fixed12 x, y, velX, velY;
        Fixed12 endX, endY, endVelX, endVelY;
    } cases[] = {
        {"left", -1, 100, -5, 7, 0, 100, 5, 7},
        {"top", 100, -4096, 3, -9, 100, 0, 3, 9},
        {"right", right + 1, 0, 9, 0, right, 0, -9, 0},
        {"bottom", 0, bottom + 1, 0, 12, 0, bottom, 0, -12},
        {"far edges are allowed", right, bottom, 4, 4, right, bottom, 4, 4},
        {"corner", -1, -1, -1, -1, 0, 0, 1, 1},
    };
    for (const auto& c : cases) {
        cParticle p = Resting(c.x, c.y, c.velX, c.velY);
        p.Bounce(10, 8);
        EXPECT_EQ(p.mX, c.endX) << c.label;
        EXPECT_EQ(p.mY, c.endY) << c.label;
        EXPECT_EQ(p.mVelX, c.endVelX) << c.label;
        EXPECT_EQ(p.mVelY, c.endVelY) << c.label;
    }
}

TEST_F(ParticleTest, HeatLandsInTheCellUnderTheParticle)
{
    constexpr std::int32_t w = 10;
    constexpr std::int32_t h = 8;
    const struct {
        const char* label;
        Fixed12 x, y, velY;
        int index;  // -1: nothing written
    } cases[] = {
        {"interior", (3 << 12) + 4095, (2 << 12) + 1, 0, 2 * w + 3},
        {"right edge wraps to the next row", w << 12, 2 << 12, 0, 3 * w},
        {"right edge of the last row", w << 12, (h - 1) << 12, 0, -1},
        {"bottom edge", 4 << 12, h << 12, 0, -1},
        {"falls below the bottom", 4 << 12, (h << 12) - 100, 8192, -1},
    };
    for (const auto& c : cases) {
        // The -1 fill makes a stray write anywhere in the field visible. The cell is row * w +
        // column with the fractions dropped, and only the total index is limited: column 10 of row
        // 2 is 30, the start of row 3, while column 10 of row 7 is 80, one past the end, and is
        // skipped.
        std::vector<std::int32_t> heat(w * h, -1);
        cParticle p = Resting(c.x, c.y, 0, c.velY);
        p.Step(heat.data(), w, h, gHeatEffect.mTotalTime);
        for (int i = 0; i < w * h; ++i) EXPECT_EQ(heat[i], i == c.index ? kParticleHeat : -1) << c.label << " " << i;
    }
}

// Each component is shifted right by 6 and the squares are summed; above 16384 both become (v >>
// 6) * 61. The shift rounds down, so -1 turns into -61 while 63 turns into 0. For 8256 it gives
// 129 * 61 = 7869.
TEST_F(ParticleTest, DampingAboveTwoCellsPerStep)
{
    const struct {
        Fixed12 velX, velY, endVelX, endVelY;
    } cases[] = {
        {0, 25600, 0, 24400},
        {-63, 25600, -61, 24400},
        {-1, 25600, -61, 24400},
        {63, 25600, 0, 24400},
        {0, 8192, 0, 8192},      // s exactly 16384: not damped
        {8256, 0, 7869, 0},      // s = 129^2
        {-8192, 0, -8192, 0},
        {INT32_MIN, 0, INT32_MIN, 0},  // the square wraps to 0
    };
    for (const auto& c : cases) {
        cParticle p = Resting(0, 0, c.velX, c.velY);
        p.LimitSpeed();
        EXPECT_EQ(p.mVelX, c.endVelX) << c.velX << "," << c.velY;
        EXPECT_EQ(p.mVelY, c.endVelY) << c.velX << "," << c.velY;
    }
}

// The interval is 4096 / rate, truncated and then limited: 200 gives 20, and 5000 gives 0, raised
// to 1. Zero divides to infinity and takes the upper limit, while -0.0 divides to minus infinity
// and takes the lower one, so the sign of zero matters.
TEST_F(ParticleTest, EmissionRateBecomesAnIntervalWithin1To32767)
{
    const struct {
        float rate;
        std::int32_t interval;
    } cases[] = {
        {200.0f, 20},
        {5000.0f, 1},
        {-1.0f, 1},
        {0.1f, 32767},
        {0.0f, 32767},
        {-0.0f, 1},
        {std::nanf(""), 32767},
        {std::numeric_limits<float>::infinity(), 1},
        {1e-30f, 32767},
        {-1e-30f, 1},
        {std::numeric_limits<float>::max(), 1},
        {4096.0f / 32767.0f, 32767},
    };
    for (const auto& c : cases) {
        gParticleSystem.mEmitCountdown = 77;
        gParticleSystem.SetEmissionRate(c.rate);
        EXPECT_EQ(gParticleSystem.mEmitInterval, c.interval) << c.rate;
        EXPECT_EQ(gParticleSystem.mEmitCountdown, 77) << "the running countdown is kept";
    }
}

// The stored range is the wrapped 32-bit sum of both arguments, not their difference. Values from
// 32768 up are reduced by (v - 2) % 32766 + 2, so 40000 becomes 7234; smaller ones are kept. For
// 0u - 100u and 600 the sum wraps to 500 before any reduction.
TEST_F(ParticleTest, SpeedRangeStoresTheReducedSum)
{
    const struct {
        std::uint32_t minSpeed, maxSpeed, storedMin, storedRange;
    } cases[] = {
        {200, 600, 200, 800},
        {40000, 0, 7234, 7234},
        {32767, 0, 32767, 32767},
        {32768, 0, 2, 2},
        {0u - 100u, 600, 32682, 500},
        {0, 0, 0, 0},
        {0xFFFFFFFFu, 0xFFFFFFFFu, (0xFFFFFFFFu - 2) % 32766 + 2, (0xFFFFFFFEu - 2) % 32766 + 2},
    };
    for (const auto& c : cases) {
        gParticleSystem.SetSpeedRange(c.minSpeed, c.maxSpeed);
        EXPECT_EQ(gParticleSystem.mMinSpeed, c.storedMin) << c.minSpeed << "," << c.maxSpeed;
        EXPECT_EQ(gParticleSystem.mSpeedRange, c.storedRange) << c.minSpeed << "," << c.maxSpeed;
    }
}

// The results fit r / (32767 / bound) in integer division, whose truncated divisor causes the
// overshoot: 32767 / 800 is 40, and 32767 / 40 is 819. A bound of zero or less gives 0, and one
// above 32767 returns r itself.
TEST_F(ParticleTest, DrawsReachALittleOverTheirBound)
{
    const struct {
        std::int32_t r;
        std::int64_t bound;
        std::int32_t value;
    } cases[] = {
        {32767, 20, 20},   {32767, 242, 242}, {32767, 482, 489}, {32767, 800, 819},
        {32766, 1, 0},     {32767, 1, 1},     {0, 800, 0},       {32767, 32767, 32767},
        {32767, 0, 0},     {32767, -5, 0},    {32767, 1638400, 32767},
    };
    for (const auto& c : cases) EXPECT_EQ(ScaleDraw(c.r, c.bound), c.value) << c.r << " / " << c.bound;
}

}  // namespace
