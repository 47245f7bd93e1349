#include "app/step_timer.h"

#include <gtest/gtest.h>

namespace {

constexpr std::int32_t kStep = 136;  // in 1/4096 s: one tick of a 4096 Hz counter each

TEST(StepTimer, AccumulatorEqualToTheStepRunsNoStep)
{
    cStepTimer timer;
    timer.Start(4096, 1000);
    EXPECT_FALSE(timer.Pass(1000 + 136, kStep));  // exactly one step: not more than one
    EXPECT_TRUE(timer.Pass(1000 + 137, kStep));
    EXPECT_FLOAT_EQ(timer.mAccumulator, 1.0f / 4096.0f);
    EXPECT_FLOAT_EQ(timer.mTotal, 137.0f / 4096.0f);
}

TEST(StepTimer, StallRunsOneStepPerPassUntilCaughtUp)
{
    cStepTimer timer;
    timer.Start(1'000'000, 0);
    EXPECT_TRUE(timer.Pass(1'000'000, kStep));  // one second late
    int steps = 1;
    while (timer.Pass(1'000'000, kStep)) ++steps;  // later passes see no new time
    EXPECT_EQ(steps, 30);                          // 1 / 0.033203125 = 30.1
    EXPECT_LE(timer.mAccumulator, 0.033203125f);
    EXPECT_FLOAT_EQ(timer.mTotal, 1.0f);
}

TEST(StepTimer, TimeIsNeverDropped)
{
    cStepTimer timer;
    timer.Start(4096, 0);
    int steps = 0;
    for (int pass = 1; pass <= 100; ++pass) steps += timer.Pass(pass * 68, kStep) ? 1 : 0;  // half a step each
    EXPECT_EQ(steps, 49);  // 50 steps' worth, and the last is exactly one step: not yet due
    EXPECT_FLOAT_EQ(timer.mAccumulator, 136.0f / 4096.0f);
}

}  // namespace
