// A report that cannot be written is said once; the run ends normally and loses nothing else.
#include "program_run.h"
#include "tests/support/scratch_dir.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <unistd.h>

namespace {

using nubilo::test::CountLinesWith;
using nubilo::test::ProgramOptions;
using nubilo::test::RunProgram;
using nubilo::test::ScratchDir;
using nubilo::test::kShortRun;

TEST(RunReport, UnwritableReportEndsTheRunNormally)
{
    ScratchDir dir;
    std::filesystem::create_directory(dir / "RunInfo.txt");
    dir.Write("input.txt", kShortRun);
    const auto result = RunProgram({dir.Path(), {}, {{"NUBILO_INPUT", (dir / "input.txt").string()}}});
    EXPECT_EQ(result.exitCode, 0) << result.output;
    EXPECT_EQ(CountLinesWith(result.output, "RunInfo.txt"), 1) << result.output;
    EXPECT_NE(result.output.find("Nubilo ver"), std::string::npos) << "the about box still shows";
    EXPECT_TRUE(dir.Exists("shot.png")) << "nothing else is lost";
}

TEST(RunReport, ReadOnlyDirectoryEndsTheRunNormally)
{
    ScratchDir dir;
    ScratchDir runtime;
    ScratchDir bin;
    dir.Write("input.txt", "wait 5\nscreenshot shot.png\nclose\n");
    ProgramOptions options{dir.Path(), runtime.Path(), {{"NUBILO_INPUT", (dir / "input.txt").string()}}};
    // Root ignores permissions, so as root the run is made as nobody, who may not write here.
    if (geteuid() == 0) {
        constexpr auto kOthersEnter = std::filesystem::perms::owner_all | std::filesystem::perms::others_read |
                                      std::filesystem::perms::others_exec;
        ASSERT_EQ(chown(runtime.Path().c_str(), nubilo::test::kNobody, nubilo::test::kNobody), 0);
        std::filesystem::permissions(dir.Path(), kOthersEnter);
        // The build tree may sit where nobody cannot go (under /root, say): run a copy from here.
        std::filesystem::permissions(bin.Path(), kOthersEnter);
        options.executable = nubilo::test::InstallExecutable(bin.Path());
        std::filesystem::permissions(options.executable, kOthersEnter);
    } else {
        std::filesystem::permissions(dir.Path(),
                                     std::filesystem::perms::owner_read | std::filesystem::perms::owner_exec);
    }
    options.unprivileged = true;
    const auto result = RunProgram(options);
    EXPECT_EQ(result.exitCode, 3) << "the screenshot asked for is missing\n" << result.output;
    EXPECT_FALSE(dir.Exists("RunInfo.txt"));
    EXPECT_EQ(CountLinesWith(result.output, "RunInfo.txt"), 1) << result.output;
    EXPECT_NE(result.output.find("Nubilo ver"), std::string::npos) << "the about box still shows";
}

}  // namespace
