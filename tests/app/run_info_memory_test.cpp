// A report that cannot be formed for want of memory: one line, no file, and the run counts as
// failed, as a lost screenshot or capture does.
#include "app/program_resources.h"
#include "app/run_info.h"
#include "platform/output_file.h"
#include "tests/support/debug_output_recorder.h"
#include "tests/support/scratch_dir.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <filesystem>
#include <new>

namespace {
// While set, the next allocation of this test program fails (one, so the line that reports it
// can still be formed, as when one large request is what does not fit).
std::atomic<bool> gRefuseNextAllocation{false};
}  // namespace

// The replacements pair malloc with free; GCC cannot see that new and delete are both ours.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"
void* operator new(std::size_t size)
{
    if (!gRefuseNextAllocation.exchange(false, std::memory_order_relaxed))
        if (void* block = std::malloc(size == 0 ? 1 : size)) return block;
    throw std::bad_alloc();
}
void operator delete(void* block) noexcept { std::free(block); }
void operator delete(void* block, std::size_t) noexcept { std::free(block); }
#pragma GCC diagnostic pop

namespace {

TEST(RunInfoMemory, NoMemoryIsOneLineNoFileAndAMissingOutput)
{
    nubilo::app::RegisterProgramResources();
    nubilo::platform::ResetMissingOutputs();
    nubilo::test::CurrentScratchDir dir;
    nubilo::test::DebugOutputRecorder debug;
    gRefuseNextAllocation = true;
    WriteRunInfo(u"RunInfo.txt", 10.0f, 300);
    ASSERT_FALSE(gRefuseNextAllocation) << "the report made no allocation to refuse";

    ASSERT_EQ(debug.calls.size(), 1u) << debug.All();
    EXPECT_EQ(debug.calls[0], "Could not write the run report: not enough memory\n");
    EXPECT_FALSE(std::filesystem::exists(dir.Path() / "RunInfo.txt"));
    EXPECT_TRUE(nubilo::platform::AnyOutputMissing());
    nubilo::platform::ResetMissingOutputs();

    // With memory again the same call writes the report and fails nothing.
    WriteRunInfo(u"RunInfo.txt", 10.0f, 300);
    EXPECT_TRUE(std::filesystem::is_regular_file(dir.Path() / "RunInfo.txt"));
    EXPECT_FALSE(nubilo::platform::AnyOutputMissing());
}

}  // namespace
