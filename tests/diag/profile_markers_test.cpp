// The markers only record in the profiling build; the ordinary build has nothing to test here.
#include "diag/profile_markers.h"

#if defined(NUBILO_PROFILE) && NUBILO_PROFILE
#include "diag/profiler.h"
#include "tests/support/debug_output_recorder.h"
#include "tests/support/fake_counter.h"

#include <gtest/gtest.h>

namespace {

using nubilo::diag::ProfileFrameBegin;
using nubilo::diag::ProfileFrameEnd;
using nubilo::diag::ProfileReportAtExit;
using nubilo::test::DebugOutputRecorder;
using nubilo::test::FakeCounter;

TEST(ProfileMarkers, FrameLoopPrintsTheTableEvery300FramesAndAtExit)
{
    // The fake clock runs at 1000 counts a second, so each frame lasts 10 counts and the 4 counts
    // between the Update marks print as 0.004000 seconds.
    FakeCounter counter(1000);
    DebugOutputRecorder output;
    const auto frame = [&] {
        ProfileFrameBegin();
        counter.now += 1;
        ProfileBegin("Update");
        counter.now += 4;
        ProfileEnd("Update");
        counter.now += 5;
        ProfileFrameEnd();
    };
    // The 299th frame must still be silent and the next must print, which pins the interval to
    // exactly 300 frames.
    for (int i = 0; i < 299; ++i) frame();
    EXPECT_TRUE(output.calls.empty());
    frame();
    const std::vector<std::string> table = {"==== Timing stats ====\n", "Update\t0.004000\n",
                                            "======================\n"};
    EXPECT_EQ(output.calls, table);

    // Clearing first shows that the exit report prints the table again by itself.
    output.calls.clear();
    ProfileReportAtExit();
    EXPECT_EQ(output.calls, table);
}

}  // namespace
#endif
