// The device's idea of when the next step is due: on a grid of the step length from the first
// step seen, never in the way of a loop that runs behind.
#include "device/step_deadline.h"

#include <gtest/gtest.h>

namespace {

using nubilo::device::StepDeadline;
constexpr std::int64_t kStep = nubilo::platform::kStepNanoseconds;
static_assert(kStep == 33'203'125, "136/4096 s");

TEST(StepDeadline, WaitsUntilTheNextStepOfTheGridAndNeverForALoopBehind)
{
    StepDeadline d;
    EXPECT_EQ(d.WaitFrom(1000), 0) << "no step seen yet: no wait";
    d.Observe(0, 1000);
    EXPECT_EQ(d.WaitFrom(1000), 0);

    d.Observe(1, 1000);  // the first step: the grid starts here
    EXPECT_EQ(d.WaitFrom(1000), kStep);
    EXPECT_EQ(d.WaitFrom(1000 + kStep / 2), kStep - kStep / 2) << "a pass woken by input waits the rest";
    d.Observe(1, 1000 + kStep / 2);
    EXPECT_EQ(d.WaitFrom(1000 + kStep / 2), kStep - kStep / 2) << "no new step: the same deadline";

    // A step seen late does not move the grid, so lateness never adds up.
    d.Observe(2, 1000 + kStep + 700'000);
    EXPECT_EQ(d.WaitFrom(1000 + kStep + 700'000), kStep - 700'000);

    // A stall of a second: the loop runs its backlog one step a pass without waiting.
    const std::int64_t late = 1000 + 31 * kStep + kStep / 2;
    for (std::uint64_t steps = 3; steps < 32; ++steps) {
        d.Observe(steps, late);
        EXPECT_EQ(d.WaitFrom(late), 0) << steps;
    }
    d.Observe(32, late);
    EXPECT_EQ(d.WaitFrom(late), kStep / 2 + kStep % 2) << "caught up: back on the grid";
}

TEST(StepDeadline, AfterTheDeviceSleptTheGridIsAtMostASecondBehind)
{
    StepDeadline d;
    d.Observe(1, 0);
    const std::int64_t woke = 8'000'000'000;  // eight seconds stopped
    d.Observe(1, woke);
    // The second the loop makes up runs without a wait; then the grid is the clock's again.
    std::uint64_t steps = 1;
    while (d.WaitFrom(woke) == 0 && steps < 100) d.Observe(++steps, woke);
    EXPECT_EQ(steps, 1u + 31u) << "one second's steps, then a wait";
    EXPECT_GT(d.WaitFrom(woke), 0);
    EXPECT_LE(d.WaitFrom(woke), kStep);
}

}  // namespace
