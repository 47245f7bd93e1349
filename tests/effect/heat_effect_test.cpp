/*
 * Steps the global gHeatEffect by hand and checks grid size, pen state, pen heat, the clock,
 * fading and repeatable runs. An Update puts the pen's heat into one field, filters that into the
 * other and swaps, so a hot spot is afterwards found as written in Previous() and spread out in
 * Current(). UseDisplay leaves the default emission running, so tests that look at pen heat alone
 * call StopEmission after it and before Update.
 */
#include "effect_fixture.h"

#include <algorithm>
#include <cstdint>

namespace {

using HeatEffectTest = EffectTest;

// The grid adds one border cell on each side of the display: 17 + 2 = 19 by 5 + 2 = 7, or 133
// cells. Particles get the same bounds.
TEST_F(HeatEffectTest, InitSizesTheGridFromTheDisplay)
{
    UseDisplay(17, 5);
    EXPECT_EQ(gHeatEffect.mGridWidth, 19u);
    EXPECT_EQ(gHeatEffect.mGridHeight, 7u);
    EXPECT_EQ(gHeatEffect.mCellCount, 133u);
    EXPECT_EQ(gParticleSystem.mBoundsWidth, 19);
    EXPECT_EQ(gParticleSystem.mBoundsHeight, 7);
    EXPECT_EQ(gParticleSystem.mEmitInterval, 20);
    EXPECT_EQ(gParticleSystem.mMinSpeed, 200u);
    EXPECT_EQ(gParticleSystem.mSpeedRange, 800u);
    EXPECT_NE(gHeatEffect.mHeat[0], gHeatEffect.mHeat[1]);
    for (int b = 0; b < 2; ++b)
        EXPECT_TRUE(std::all_of(gHeatEffect.mHeat[b], gHeatEffect.mHeat[b] + 133, [](Fixed12 v) { return v == 0; }));
}

TEST_F(HeatEffectTest, StylusOperationsKeepThePenState)
{
    cHeatEffect& e = gHeatEffect;
    e.OnStylusMove(5, 6);
    EXPECT_FALSE(e.mStylusDown) << "a move alone does not press";
    // A press carries no position, so it only waits; the next move supplies one and turns it into
    // pen down.
    e.OnStylusButton(true);
    EXPECT_TRUE(e.mStylusPending);
    EXPECT_FALSE(e.mStylusDown);
    e.OnStylusMove(7, 8);
    EXPECT_TRUE(e.mStylusDown);
    EXPECT_FALSE(e.mStylusPending);
    EXPECT_EQ(e.mStylusX, 7u);
    EXPECT_EQ(e.mStylusY, 8u);
    e.OnStylusButton(false);
    EXPECT_FALSE(e.mStylusDown);
    EXPECT_FALSE(e.mStylusPending);
    EXPECT_EQ(e.mStylusX, 7u) << "a lift leaves the position";
}

TEST_F(HeatEffectTest, ExitButtonHitArea)
{
    // Read before the loop sets its own 240-wide display, so the edges match only while the
    // fixture's first display is as wide. The button then takes columns 225 to 239 and rows 0 to
    // 15.
    const std::uint32_t w = gDisplayProps.cxWidth;
    const struct {
        std::uint32_t x, y;
        bool quit;
    } cases[] = {{w - 16, 0, false}, {w - 15, 0, true}, {w - 1, 15, true}, {w - 1, 16, false}};
    for (const auto& c : cases) {
        UseDisplay(240, 320);
        StopEmission();
        PenDownAt(c.x, c.y);
        gHeatEffect.Update(kFrameStep);
        EXPECT_EQ(gHeatEffect.mQuitRequested, c.quit) << c.x << "," << c.y;
        EXPECT_EQ(Cell(Previous(), c.x, c.y), kStylusHeat) << "hot spot at " << c.x << "," << c.y;
    }
}

TEST_F(HeatEffectTest, PenUpDoesNothing)
{
    StopEmission();
    gHeatEffect.mStylusX = gDisplayProps.cxWidth - 1;
    gHeatEffect.mStylusY = 0;
    gHeatEffect.Update(kFrameStep);
    EXPECT_FALSE(gHeatEffect.mQuitRequested);
    for (int b = 0; b < 2; ++b)
        EXPECT_TRUE(std::all_of(gHeatEffect.mHeat[b], gHeatEffect.mHeat[b] + gHeatEffect.mCellCount,
                                [](Fixed12 v) { return v == 0; }));
}

TEST_F(HeatEffectTest, PenOnTheBorderHeatsTheInteriorOnly)
{
    StopEmission();
    PenDownAt(0, 0);
    gHeatEffect.Update(kFrameStep);
    // The corner lies in the 3x3 around (1, 1) but not in the one around (2, 2). The value is
    // (kStylusHeat >> 5) * 3.
    EXPECT_EQ(Cell(Current(), 1, 1), 768000);
    EXPECT_EQ(Cell(Current(), 0, 0), 0);
    EXPECT_EQ(Cell(Current(), 1, 0), 0);
    EXPECT_EQ(Cell(Current(), 0, 1), 0);
    EXPECT_EQ(Cell(Current(), 2, 2), 0);
}

TEST_F(HeatEffectTest, PenBeyondTheGridWritesNothing)
{
    // On this grid (22, 0) would index cell 22, the start of row 1, so the column needs its own
    // check. (0, 12) is index 264, one past the end, and (21, 11) is the last cell, 263.
    const struct {
        std::uint32_t x, y;
    } positions[] = {{22, 0}, {0, 12}, {65535, 65535}, {21, 11}};
    for (const auto& p : positions) {
        UseDisplay(20, 10);  // a 22 x 12 grid
        StopEmission();
        PenDownAt(p.x, p.y);
        gHeatEffect.Update(kFrameStep);
        const Fixed12* field = Previous();
        const bool inside = p.x < 22 && p.y < 12;
        EXPECT_EQ(std::count(field, field + gHeatEffect.mCellCount, kStylusHeat), inside ? 1 : 0) << p.x << "," << p.y;
    }
}

TEST_F(HeatEffectTest, StepsAdvanceTimeAndSwapBuffers)
{
    for (int n = 1; n <= 5; ++n) {
        gHeatEffect.Update(kFrameStep);
        EXPECT_EQ(gHeatEffect.mTotalTime, 136 * n);
        EXPECT_EQ(gHeatEffect.mCurrentBuffer, n % 2);
    }
    gHeatEffect.Update(0);
    EXPECT_EQ(gHeatEffect.mTotalTime, 136 * 5);
    EXPECT_EQ(gHeatEffect.mCurrentBuffer, 0) << "a zero step still filters and swaps";
}

TEST_F(HeatEffectTest, HeatFadesToZeroWithoutSources)
{
    StopEmission();
    std::fill(Current(), Current() + gHeatEffect.mCellCount, kStylusHeat);
    // In one step a cell gets at most 27/32 of the hottest cell in its 3x3. Over 120 steps that is
    // a factor of about 1.4e-9, which takes the starting 8.2 million or so below 1.
    for (int n = 0; n < 120; ++n) gHeatEffect.Update(kFrameStep);
    EXPECT_TRUE(std::all_of(Current(), Current() + gHeatEffect.mCellCount, [](Fixed12 v) { return v == 0; }));
}

std::uint64_t FieldHash(const Fixed12* field, std::size_t count)
{
    std::uint64_t hash = 1469598103934665603ull;  // FNV-1a
    for (std::size_t i = 0; i < count; ++i) {
        hash ^= static_cast<std::uint32_t>(field[i]);
        hash *= 1099511628211ull;
    }
    return hash;
}

// Emission stays on, so particles as well as pen must start from the same state after UseDisplay.
// The last move, at n = 119, reaches (49, 29), inside the 66 x 50 grid.
std::uint64_t RunScriptedStrokes()
{
    EffectTest::UseDisplay(64, 48);
    for (int n = 0; n < 300; ++n) {
        if (n == 40) EffectTest::PenDownAt(10, 10);
        if (n > 40 && n < 120) gHeatEffect.OnStylusMove(10 + (n - 40) / 2, 10 + (n - 40) / 4);
        if (n == 120) gHeatEffect.OnStylusButton(false);
        gHeatEffect.Update(kFrameStep);
    }
    return FieldHash(EffectTest::Current(), gHeatEffect.mCellCount);
}

TEST_F(HeatEffectTest, SameStepsGiveTheSameField)
{
    const std::uint64_t first = RunScriptedStrokes();
    const std::uint64_t second = RunScriptedStrokes();
    EXPECT_EQ(first, second);
    // Rules out two fields that agree only because both are empty.
    EXPECT_GT(std::count_if(Current(), Current() + gHeatEffect.mCellCount, [](Fixed12 v) { return v != 0; }), 0);
}

}  // namespace
