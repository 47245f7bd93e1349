// When the frame loop's next step is due, seen from the device: steps fall on a grid of the step
// length that starts at the first step seen and moves on by one step for every step the loop
// runs (StepsEnded). A loop that runs behind finds its grid in the past and is never made to
// wait; one that keeps up is woken when its next step is due, not before. After a gap of more
// than kSleepGapNanoseconds (the device slept) the grid is drawn up to a second behind the
// clock, as the frame loop makes up at most a second: the loop runs that second's steps back to
// back and is then waited for again, not left spinning to make up time it has dropped.
#pragma once

#include "platform/counter.h"
#include "platform/step_length.h"

#include <cstdint>

namespace nubilo::device {

class StepDeadline {
public:
    // At the start of a pass: the steps run so far and the real clock.
    void Observe(std::uint64_t steps, std::int64_t now)
    {
        if (steps != mSteps) {
            mDue = mStarted ? mDue + static_cast<std::int64_t>(steps - mSteps) * platform::kStepNanoseconds
                            : now + platform::kStepNanoseconds;
            mStarted = true;
            mSteps = steps;
        }
        if (mStarted && mDue < now - platform::kSleepGapNanoseconds) mDue = now - platform::kSleepGapNanoseconds;
    }

    // Nanoseconds from now until the next step is due; 0 when it is due or no step was seen yet.
    std::int64_t WaitFrom(std::int64_t now) const { return !mStarted || mDue <= now ? 0 : mDue - now; }

private:
    bool mStarted = false;
    std::uint64_t mSteps = 0;
    std::int64_t mDue = 0;
};

}  // namespace nubilo::device
