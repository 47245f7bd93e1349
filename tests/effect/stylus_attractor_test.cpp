/*
 * Exercises the pull that a held pen exerts on particles: how its strength changes from step to
 * step, where its centre lies, and what ApplyForce adds to a velocity at given distances. Most
 * tests set the pen position in gHeatEffect, advance gStylusAttractor through Steps and then query
 * it alone. The last one runs the whole effect, to show the order of attractor, force and movement
 * within one Update.
 */
#include "effect_fixture.h"

using nubilo::effect::WrapAdd;

namespace {

using AttractorTest = EffectTest;

// Steps the attractor alone with the pen where gHeatEffect holds it, as the effect's step does.
void Steps(bool down, int count)
{
    gHeatEffect.mStylusDown = down;
    // The position is read once per call, so a test has to set mStylusX and mStylusY before
    // calling Steps.
    const StylusPen pen{down, gHeatEffect.mStylusX, gHeatEffect.mStylusY};
    for (int n = 0; n < count; ++n) gStylusAttractor.Update(pen);
}

TEST_F(AttractorTest, StrengthRampsWhileHeldAndResetsOnRelease)
{
    // Rows continue from one another, so their order matters. The first pressed step sets -14336
    // and each further one subtracts 204: after 30 steps it is -14336 - 29 * 204 = -20252. Release
    // sets -4096, then adds 204 per step.
    const struct {
        bool down;
        int steps;
        Fixed12 strength;
    } script[] = {
        {true, 1, -14336}, {true, 1, -14540}, {true, 28, -20252},  // the 30th pressed step
        {false, 1, -4096}, {false, 1, -3892}, {false, 100, -3892 + 100 * 204},
        {true, 1, -14336},  // a press after a long release starts again at the peak
    };
    for (const auto& s : script) {
        Steps(s.down, s.steps);
        EXPECT_EQ(gStylusAttractor.mStrength, s.strength);
        EXPECT_EQ(gStylusAttractor.mActive, s.down);
    }
}

TEST_F(AttractorTest, CentreFollowsThePenAndStaysOnRelease)
{
    gHeatEffect.mStylusX = 30;
    gHeatEffect.mStylusY = 40;
    Steps(true, 1);
    gHeatEffect.mStylusX = 90;
    Steps(false, 1);
    EXPECT_EQ(gStylusAttractor.mCentreX, 30 << 12);
    EXPECT_EQ(gStylusAttractor.mCentreY, 40 << 12);

    std::int32_t velX = 5;
    std::int32_t velY = 6;
    // The origin is 50 cells from the centre at (30, 40), well within reach, so only the release
    // can explain the unchanged velocity.
    gStylusAttractor.ApplyForce(0, 0, velX, velY);
    EXPECT_EQ(velX, 5) << "no pull while released";
    EXPECT_EQ(velY, 6);
}

TEST_F(AttractorTest, ForceAtDistances)
{
    gHeatEffect.mStylusX = 100;
    gHeatEffect.mStylusY = 100;
    Steps(true, 1);  // strength -14336
    const Fixed12 cx = 100 << 12;
    const Fixed12 cy = 100 << 12;
    // Offsets are shifted right by 6, giving d2 = dx * dx + dy * dy. Then q = strength * 4096 / d2
    // truncates, f = q >> 6 rounds down, and each change is f * dx. At 5 cells dx is 320, q is
    // -573 and f is -9, hence -2880. From 15 to 119 cells f stays at -1, so the pull grows with
    // distance; at 120 cells q is 0 and the pull ends. A d2 that is zero or wraps negative gives
    // none.
    const struct {
        const char* label;
        Fixed12 offsetX, offsetY;
        Fixed12 changeX, changeY;
    } cases[] = {
        {"1 cell", 1 << 12, 0, -14336, 0},
        {"2 cells", 2 << 12, 0, -7168, 0},
        {"5 cells", 5 << 12, 0, -2880, 0},
        {"10 cells", 10 << 12, 0, -1920, 0},
        {"15 cells", 15 << 12, 0, -960, 0},
        {"50 cells", 50 << 12, 0, -3200, 0},
        {"100 cells", 100 << 12, 0, -6400, 0},
        {"119 cells", 119 << 12, 0, -7616, 0},
        {"120 cells: out of reach", 120 << 12, 0, 0, 0},
        {"3 right, 4 down", 3 << 12, 4 << 12, -1728, -2304},
        {"below 1/64 cell: no distance", 63, 63, 0, 0},
        {"centre", 0, 0, 0, 0},
        {"-1 in x", -1, 0, 917504, 0},
        {"far: the square wraps to 0", 1 << 30, 0, 0, 0},
        {"far: the square wraps negative", 46341 << 6, 0, 0, 0},
    };
    for (const auto& c : cases) {
        std::int32_t velX = 1000;
        std::int32_t velY = -1000;
        gStylusAttractor.ApplyForce(WrapAdd(cx, c.offsetX), WrapAdd(cy, c.offsetY), velX, velY);
        EXPECT_EQ(velX - 1000, c.changeX) << c.label;
        EXPECT_EQ(velY + 1000, c.changeY) << c.label;
    }
}

TEST_F(AttractorTest, VeryStrongPullKeepsTheQuotientsLowBits)
{
    // Set directly, since the ramp would need thousands of pressed steps to get here. The centre
    // is taken to be at (0, 0), which makes the offset -1 and d2 equal to 1.
    gStylusAttractor.mActive = true;
    gStylusAttractor.mStrength = -600000;  // past -524288 the quotient for d2 = 1 leaves int32
    std::int32_t velX = 0;
    std::int32_t velY = 0;
    gStylusAttractor.ApplyForce(-1, 0, velX, velY);
    EXPECT_EQ(velX, -28708864);  // q = low 32 bits of -2457600000 = 1837367296, f = q >> 6
    EXPECT_EQ(velY, 0);
}

TEST_F(AttractorTest, PullActsFromTheFirstPressedStep)
{
    StopEmission();
    gParticleSystem.mParticles[0].mAlive = true;
    gParticleSystem.mParticles[0].mX = 110 << 12;
    gParticleSystem.mParticles[0].mY = 100 << 12;
    gParticleSystem.mParticles[0].mDeathTime = 100000;
    PenDownAt(100, 100);
    // The attractor has to take in the pen before the particles are stepped; in the other order
    // this first step would leave the velocity at 0. The particle is 10 cells to the right, the
    // -1920 case of the distance table.
    gHeatEffect.Update(kFrameStep);
    // -1920 from the pull, not enough speed to be damped, then the move.
    EXPECT_EQ(gParticleSystem.mParticles[0].mVelX, -1920);
    EXPECT_EQ(gParticleSystem.mParticles[0].mX, (110 << 12) - 1920);
}

}  // namespace
