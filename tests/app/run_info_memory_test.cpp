// A report that cannot be formed for want of memory: one line, no file, and the run counts as
// failed, as a lost screenshot or capture does.
#include "app/program_resources.h"
#include "app/run_info.h"
#include "host/output_file.h"
#include "tests/support/debug_output_recorder.h"
#include "tests/support/replaced_allocator.h"
#include "tests/support/scratch_dir.h"

#include <gtest/gtest.h>

#include <filesystem>

namespace {

using nubilo::test::gRefuseNextAllocation;

TEST(RunInfoMemory, NoMemoryIsOneLineNoFileAndAMissingOutput)
{
    nubilo::app::RegisterProgramResources();
    nubilo::host::ResetMissingOutputs();
    nubilo::test::CurrentScratchDir dir;
    nubilo::test::DebugOutputRecorder debug;
    gRefuseNextAllocation = true;
    WriteRunInfo(u"RunInfo.txt", 10.0f, 300);
    ASSERT_FALSE(gRefuseNextAllocation) << "the report made no allocation to refuse";

    ASSERT_EQ(debug.calls.size(), 1u) << debug.All();
    EXPECT_EQ(debug.calls[0], "Could not write the run report: not enough memory\n");
    EXPECT_FALSE(std::filesystem::exists(dir.Path() / "RunInfo.txt"));
    EXPECT_TRUE(nubilo::host::AnyOutputMissing());
    nubilo::host::ResetMissingOutputs();

    // With memory again the same call writes the report and fails nothing.
    WriteRunInfo(u"RunInfo.txt", 10.0f, 300);
    EXPECT_TRUE(std::filesystem::is_regular_file(dir.Path() / "RunInfo.txt"));
    EXPECT_FALSE(nubilo::host::AnyOutputMissing());
}

}  // namespace
