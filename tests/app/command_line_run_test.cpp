// The command line: --help and --version print and end, a wrong argument or setting is one line
// naming it and exit status 2; none of them opens a device or writes a file. --state-dir moves
// the run's files into a private state folder. The device settings' options win over the
// environment.
#include "program_run.h"
#include "tests/support/scratch_dir.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <map>
#include <ostream>
#include <string>
#include <vector>

namespace {

using nubilo::test::CountLinesWith;
using nubilo::test::RunProgram;
using nubilo::test::ScratchDir;

struct ArgumentCase {
    const char* label;
    std::vector<std::string> arguments;
    int exitCode;
    std::vector<std::string> says;  // each on a line of the output
    int lines;                      // lines of output; 0: any number
};

void PrintTo(const ArgumentCase& c, std::ostream* os) { *os << c.label; }

class CommandLine : public ::testing::TestWithParam<ArgumentCase> {};

TEST_P(CommandLine, PrintsOrRefusesAndStartsNothing)
{
    ScratchDir dir;
    nubilo::test::ProgramOptions options{dir.Path(), {}, {{"NUBILO_DEVICE", "window"}}};
    options.arguments = GetParam().arguments;
    const auto result = RunProgram(options);
    EXPECT_EQ(result.exitCode, GetParam().exitCode) << result.output;
    for (const std::string& text : GetParam().says) EXPECT_EQ(CountLinesWith(result.output, text), 1) << text << "\n" << result.output;
    if (GetParam().lines > 0) {
        EXPECT_EQ(std::count(result.output.begin(), result.output.end(), '\n'), GetParam().lines) << result.output;
    }
    EXPECT_EQ(result.output.find('\x1b'), std::string::npos) << "a raw escape byte";
    // No device: a window with no display server would have been an error naming it.
    EXPECT_EQ(CountLinesWith(result.output, "NUBILO_DEVICE=window"), 0) << result.output;
    EXPECT_TRUE(std::filesystem::is_empty(dir.Path())) << "a file was written";
}

const std::vector<std::string> kHelpSays{"Usage: nubilo", "print the version", "NUBILO_SCREEN=", "NUBILO_INPUT=",
                                         "F11, Alt+Enter", "F12", "Exit status:"};

INSTANTIATE_TEST_SUITE_P(
    Arguments, CommandLine,
    ::testing::Values(ArgumentCase{"help", {"--help"}, 0, kHelpSays, 0},
                      ArgumentCase{"short_help", {"-h"}, 0, kHelpSays, 0},
                      ArgumentCase{"help_after_state_dir", {"--state-dir", "--help"}, 0, kHelpSays, 0},
                      ArgumentCase{"version", {"--version"}, 0, {"nubilo 1.0.0.2"}, 1},
                      ArgumentCase{"unknown_option", {"--frobnicate"}, 2, {"unknown option '--frobnicate'"}, 1},
                      ArgumentCase{"unknown_after_help", {"-x", "--help"}, 2, {"unknown option '-x'"}, 1},
                      ArgumentCase{"argument", {"file.txt"}, 2, {"unexpected argument 'file.txt'"}, 1},
                      // A setting given as an option is named as it was given, as a variable is.
                      ArgumentCase{"bad_setting", {"--zoom=0"}, 2, {"nubilo: --zoom=0: must be a whole number from 1 to 16"}, 1},
                      ArgumentCase{"setting_without_value", {"--screen"}, 2, {"nubilo: --screen needs a value: --screen="}, 1},
                      ArgumentCase{"switch_with_value", {"--fullscreen=1"}, 2, {"nubilo: --fullscreen takes no value"}, 1},
                      ArgumentCase{"bad_after_good", {"--clock=real", "--screenshot=end.tga"}, 2,
                                   {"nubilo: --screenshot=end.tga: the file name must end in .png"}, 1},
                      // Control bytes from the command line never reach the terminal raw.
                      ArgumentCase{"escape_in_argument", {"\x1b[2Jx"}, 2, {"unexpected argument '\\x1b[2Jx'"}, 1},
                      ArgumentCase{"controls_in_option", {"--a\x07\x08\x7f\rb"}, 2, {"unknown option '--a\\x07\\x08\\x7f\\x0db'"}, 1}),
    [](const auto& info) { return std::string(info.param.label); });

// A menu start: the files go to $XDG_STATE_HOME/nubilo, made private; the current folder gets none.
TEST(CommandLine, StateDirHoldsTheRunsFiles)
{
    ScratchDir dir;
    std::filesystem::create_directory(dir / "cwd");
    nubilo::test::ProgramOptions options{dir / "cwd", dir.Path(), {{"XDG_STATE_HOME", (dir / "state").string()}}};
    options.arguments = {"--state-dir"};
    const auto result = RunProgram(options);
    ASSERT_EQ(result.exitCode, 0) << result.output;
    EXPECT_TRUE(std::filesystem::exists(dir / "state/nubilo/RunInfo.txt")) << result.output;
    EXPECT_TRUE(std::filesystem::is_empty(dir / "cwd"));
    for (const char* made : {"state", "state/nubilo"})
        EXPECT_EQ(std::filesystem::status(dir / made).permissions() & std::filesystem::perms::all,
                  std::filesystem::perms::owner_all)
            << made;

    // Without XDG_STATE_HOME (or with a relative one), under HOME.
    options.environment = {{"XDG_STATE_HOME", "relative"}, {"HOME", (dir / "home").string()}};
    std::filesystem::create_directory(dir / "home");
    const auto again = RunProgram(options);
    ASSERT_EQ(again.exitCode, 0) << again.output;
    EXPECT_TRUE(std::filesystem::exists(dir / "home/.local/state/nubilo/RunInfo.txt")) << again.output;
    EXPECT_TRUE(std::filesystem::is_empty(dir / "cwd"));
}

// Each setting's option is its variable, and the option wins: the environment's bad screen and
// window device are never looked at.
TEST(CommandLine, SettingOptionsWinOverTheEnvironment)
{
    ScratchDir dir;
    nubilo::test::ProgramOptions options{
        dir.Path(), {}, {{"NUBILO_SCREEN", "0x0"}, {"NUBILO_DEVICE", "window"}, {"NUBILO_SCREENSHOT", "env.png"}}};
    options.arguments = {"--device=headless", "--screen=64x48", "--screenshot=end.png"};
    const auto result = RunProgram(options);
    ASSERT_EQ(result.exitCode, 0) << result.output;
    EXPECT_FALSE(dir.Exists("env.png"));
    const std::string report = dir.Read("RunInfo.txt");
    EXPECT_NE(report.find("Width      : 64\r\n"), std::string::npos) << report;
    EXPECT_NE(report.find("Height     : 48\r\n"), std::string::npos) << report;
    EXPECT_TRUE(dir.Exists("end.png"));
}

// One line that names the folder it looked in, its control bytes escaped.
TEST(CommandLine, StateDirThatCannotBeUsedIsOneLineNamingIt)
{
    ScratchDir dir;
    const std::string state = "state\x1b[2J";
    dir.Write(state, "a file where the folder would go");
    std::filesystem::create_directory(dir / "open");
    std::filesystem::permissions(dir / "open", std::filesystem::perms::all);
    struct Case {
        std::map<std::string, std::string> environment;
        std::string says;
    };
    const std::string base = dir.Path().string();
    const Case cases[] = {
        {{{"XDG_STATE_HOME", base + "/" + state}},
         "nubilo: --state-dir: cannot use the state folder " + base + "/state\\x1b[2J/nubilo (at " + base +
             "/state\\x1b[2J): Not a directory"},
        {{{"XDG_STATE_HOME", base + "/open"}},
         "nubilo: --state-dir: cannot use the state folder " + base + "/open/nubilo (at " + base +
             "/open): a folder that others can write to"},
        {{{"XDG_STATE_HOME", "relative"}, {"HOME", "relative"}},
         "nubilo: --state-dir: neither XDG_STATE_HOME nor HOME is an absolute path, so there is no state folder"},
    };
    for (const Case& c : cases) {
        nubilo::test::ProgramOptions options{dir.Path(), {}, c.environment};
        options.arguments = {"--state-dir"};
        const auto result = RunProgram(options);
        EXPECT_EQ(result.exitCode, 2) << result.output;
        EXPECT_EQ(result.output, c.says + "\n");
    }
    EXPECT_FALSE(dir.Exists("RunInfo.txt"));
    EXPECT_FALSE(dir.Exists("open/nubilo")) << "made in a folder others can write to";
}

}  // namespace
