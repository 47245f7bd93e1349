// Several starts at once: one runs, the others hand over and return.
#include "program_run.h"
#include "tests/support/scratch_dir.h"

#include <gtest/gtest.h>

#include <sys/types.h>

namespace {

using nubilo::test::ScratchDir;

TEST(SingleInstance, ThreeAtOnceOnlyOneRuns)
{
    ScratchDir runtime;
    ScratchDir dirs[3];
    pid_t pids[3];
    for (int i = 0; i < 3; ++i) {
        // Long enough that all three start while the first still runs.
        dirs[i].Write("input.txt", "wait 20000\nclose\n");
        pids[i] = nubilo::test::StartProgram(
            {dirs[i].Path(), runtime.Path(), {{"NUBILO_INPUT", (dirs[i] / "input.txt").string()}}},
            dirs[i] / "output.txt");
    }
    int reports = 0;
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(nubilo::test::WaitProgram(pids[i]), 0) << dirs[i].Read("output.txt");
        reports += dirs[i].Exists("RunInfo.txt") ? 1 : 0;
    }
    EXPECT_EQ(reports, 1);
}

}  // namespace
