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
    EXPECT_FLOAT_EQ(timer.TotalSeconds(), 137.0f / 4096.0f);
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
    EXPECT_FLOAT_EQ(timer.TotalSeconds(), 1.0f);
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

struct GapCase {
    const char* label;
    std::int64_t gapMicroseconds;
    int stepsMadeUp;  // back to back, in the passes right after the gap
};

class StepTimerGap : public ::testing::TestWithParam<GapCase> {};

// Up to a second, a stall is made up whole; past that the device slept, and only a second's
// worth is made up. The report's time counts the whole gap either way.
TEST_P(StepTimerGap, MakesUpAtMostASecondOfSteps)
{
    const GapCase& c = GetParam();
    cStepTimer timer;
    timer.Start(1'000'000, 0);
    int steps = timer.Pass(c.gapMicroseconds, kStep) ? 1 : 0;
    while (timer.Pass(c.gapMicroseconds, kStep)) ++steps;
    EXPECT_EQ(steps, c.stepsMadeUp);
    EXPECT_LE(timer.mAccumulator, 0.033203125f);
    EXPECT_FLOAT_EQ(timer.TotalSeconds(), static_cast<float>(c.gapMicroseconds) / 1e6f);
    // Afterwards steps come at the real rate again: one in the next step's time, not a burst.
    int later = 0;
    for (std::int64_t t = 1; t <= 100'000; ++t) later += timer.Pass(c.gapMicroseconds + t, kStep) ? 1 : 0;
    EXPECT_EQ(later, 3);  // 0.1 s / 0.033203125 s, with the remainder of the made-up second
}

INSTANTIATE_TEST_SUITE_P(Gaps, StepTimerGap,
                         ::testing::Values(GapCase{"half_second", 500'000, 15}, GapCase{"one_second", 1'000'000, 30},
                                           GapCase{"eight_seconds", 8'000'000, 30},
                                           GapCase{"ten_minutes", 600'000'000, 30}),
                         [](const auto& info) { return std::string(info.param.label); });

TEST(StepTimer, TotalTimeKeepsEveryShortPass)
{
    // Five seconds of one-microsecond passes on a nanosecond counter: a single-precision sum
    // would stop growing long before the end.
    cStepTimer timer;
    timer.Start(1'000'000'000, 123);
    for (std::int64_t pass = 1; pass <= 5'000'000; ++pass) timer.Pass(123 + pass * 1'000, kStep);
    EXPECT_FLOAT_EQ(timer.TotalSeconds(), 5.0f);
}

}  // namespace
