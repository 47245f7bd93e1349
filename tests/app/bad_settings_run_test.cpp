// A bad device setting stops the start with one line naming it, before any report.
#include "program_run.h"
#include "tests/support/scratch_dir.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <ostream>
#include <string>

namespace {

using nubilo::test::CountLinesWith;
using nubilo::test::RunProgram;
using nubilo::test::ScratchDir;

struct SettingCase {
    const char* label;
    // A value may contain @DIR@, which the test replaces with its scratch folder; the table is
    // built before that folder exists.
    std::map<std::string, std::string> environment;
    const char* named;  // the setting the one error line names
};

// Names the case where a test reports its parameter (instead of its raw bytes).
void PrintTo(const SettingCase& c, std::ostream* os) { *os << c.label; }

class BadDeviceSettings : public ::testing::TestWithParam<SettingCase> {};

TEST_P(BadDeviceSettings, OneLineNamingTheSettingExitNonZero)
{
    ScratchDir dir;
    // A copy, because the parameter is const and shared. Only the first @DIR@ in each value is
    // replaced, its 5 characters giving way to the folder's path.
    auto environment = GetParam().environment;
    for (auto& [name, value] : environment)
        if (value.find("@DIR@") != std::string::npos) value.replace(value.find("@DIR@"), 5, dir.Path().string());
    // Written for every case, though only the malformed script case points at it. Its second line
    // holds the unknown command, hence the expected "bad_script.txt:2".
    dir.Write("bad_script.txt", "wait 3\nwiggle 1 2\n");
    const auto result = RunProgram({dir.Path(), {}, environment});
    EXPECT_NE(result.exitCode, 0) << result.output;
    EXPECT_EQ(CountLinesWith(result.output, GetParam().named), 1) << result.output;
    // Counts line ends over the whole output, so an additional message fails even if it does not
    // name the setting.
    EXPECT_EQ(std::count(result.output.begin(), result.output.end(), '\n'), 1) << result.output;
    EXPECT_FALSE(dir.Exists("RunInfo.txt"));
}

// Each case sets a single variable, so the setting named in the message can only come from that
// value.
INSTANTIATE_TEST_SUITE_P(
    Settings, BadDeviceSettings,
    ::testing::Values(SettingCase{"screen_zero", {{"NUBILO_SCREEN", "0x0"}}, "NUBILO_SCREEN"},
                      SettingCase{"screen_text", {{"NUBILO_SCREEN", "abc"}}, "NUBILO_SCREEN"},
                      SettingCase{"screen_huge", {{"NUBILO_SCREEN", "70000x70000"}}, "NUBILO_SCREEN"},
                      SettingCase{"unknown_device", {{"NUBILO_DEVICE", "toaster"}}, "NUBILO_DEVICE"},
                      SettingCase{"unreadable_input", {{"NUBILO_INPUT", "@DIR@/no_such_script.txt"}}, "NUBILO_INPUT"},
                      SettingCase{"malformed_script_line", {{"NUBILO_INPUT", "@DIR@/bad_script.txt"}}, "bad_script.txt:2"},
                      SettingCase{"unknown_pixel_format", {{"NUBILO_PIXEL_FORMAT", "cmyk"}}, "NUBILO_PIXEL_FORMAT"},
                      SettingCase{"unknown_clock", {{"NUBILO_CLOCK", "sundial"}}, "NUBILO_CLOCK"}),
    [](const auto& info) { return std::string(info.param.label); });

struct MessageCase {
    const char* label;
    std::map<std::string, std::string> environment;
    std::string line;  // the one line that names the value, whole
    int exitCode;
};

// Prints the label alone, which keeps values of 130000 bytes out of the test report.
void PrintTo(const MessageCase& c, std::ostream* os) { *os << c.label; }

class SettingMessage : public ::testing::TestWithParam<MessageCase> {};

// Whatever a value holds, its message is one line of printable text: control bytes escaped,
// a long value cut as a script's long word is (a file name only past a path's length).
TEST_P(SettingMessage, EscapesAndCutsTheValue)
{
    const MessageCase& c = GetParam();
    ScratchDir dir;
    ScratchDir runtime;
    nubilo::test::ProgramOptions options{dir.Path(), runtime.Path(), c.environment};
    // Cases that are not about the script get a valid one that closes after two frames, so a run
    // that gets past its settings still ends by itself.
    if (options.environment.count("NUBILO_INPUT") == 0) {
        dir.Write("input.txt", "wait 2\nclose\n");
        options.environment["NUBILO_INPUT"] = (dir / "input.txt").string();
    }
    const auto result = RunProgram(options);
    EXPECT_EQ(result.exitCode, c.exitCode) << result.output;
    // Output is trimmed to 2000 bytes in the failure text, as an uncut value would flood it.
    EXPECT_EQ(CountLinesWith(result.output, c.line), 1) << result.output.substr(0, 2000);
    for (const char ch : result.output) {
        // Plain char may be signed, and bytes from 0x80 up would then compare as negative and be
        // taken for control bytes. Tabs and carriage returns are refused as well; only the newline
        // is let through.
        const auto byte = static_cast<unsigned char>(ch);
        ASSERT_TRUE(byte >= 0x20 || ch == '\n') << "a control byte reached the terminal: " << int(byte);
    }
    std::size_t longest = 0;
    // Measures each line, including a last one without a line end: there end becomes the output's
    // size, and the next start lies past it and stops the loop.
    for (std::size_t start = 0, end; start < result.output.size(); start = end + 1) {
        end = result.output.find('\n', start);
        if (end == std::string::npos) end = result.output.size();
        longest = std::max(longest, end - start);
    }
    // A path keeps up to 4096 bytes, and the 200 leave room for the setting's name, the cut note
    // and the reason. The long screenshot path gives 26 + 4096 + 30 + 32 = 4184.
    EXPECT_LT(longest, 4096u + 200u);
}

// Linux caps one environment string at 131072 bytes with 4 KiB pages, name included, so a
// noticeably longer value would stop the program from being started at all.
const std::string kLong(130'000, 'x');
const std::string kCut = std::string(80, 'x') + "... (cut, 130000 bytes in all)";
// The slash counts towards the length: 1 + 129999 makes 130000, and the cut form keeps 1 + 4095 =
// 4096 bytes.
const std::string kLongPath = "/" + std::string(129'999, 'p');
const std::string kCutPath = "/" + std::string(4095, 'p') + "... (cut, 130000 bytes in all)";

// Exit code 2 goes with a refused value, 3 with a screenshot path that has the right ending but
// lies in a folder that does not exist. The clock literal is split before "al" because a hex
// escape takes every hex digit that follows, so the a would become part of it. The pixel format
// message quotes the value twice, and each copy must be cut.
INSTANTIATE_TEST_SUITE_P(
    Messages, SettingMessage,
    ::testing::Values(
        MessageCase{"screenshot_path_with_controls",
                    {{"NUBILO_SCREENSHOT", "no\nfolder\x1b[31m/x.png"}},
                    "nubilo: NUBILO_SCREENSHOT: cannot write no\\x0afolder\\x1b[31m/x.png: No such file or directory",
                    3},
        MessageCase{"clock_with_controls",
                    {{"NUBILO_CLOCK", "re\x1b]0;title\x07" "al"}},
                    "nubilo: NUBILO_CLOCK=re\\x1b]0;title\\x07al: must be virtual or real",
                    2},
        MessageCase{"screen_long", {{"NUBILO_SCREEN", kLong}}, "nubilo: NUBILO_SCREEN=" + kCut + ": expected", 2},
        MessageCase{"pixel_format_long", {{"NUBILO_PIXEL_FORMAT", kLong}}, "nubilo: NUBILO_PIXEL_FORMAT=" + kCut + ": unknown format \"" + kCut + "\"", 2},
        MessageCase{"zoom_long", {{"NUBILO_ZOOM", kLong}}, "nubilo: NUBILO_ZOOM=" + kCut + ": must be", 2},
        MessageCase{"device_long", {{"NUBILO_DEVICE", kLong}}, "nubilo: NUBILO_DEVICE=" + kCut + ": must be", 2},
        MessageCase{"screenshot_long", {{"NUBILO_SCREENSHOT", kLongPath}}, "nubilo: NUBILO_SCREENSHOT=" + kCutPath + ": the file name must end in .png", 2},
        MessageCase{"input_path_long", {{"NUBILO_INPUT", kLongPath}}, "nubilo: NUBILO_INPUT=" + kCutPath + ": cannot read the file: File name too long", 2}),
    [](const auto& info) { return std::string(info.param.label); });

}  // namespace
