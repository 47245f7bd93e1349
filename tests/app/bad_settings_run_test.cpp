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
    std::map<std::string, std::string> environment;
    const char* named;  // the setting the one error line names
};

// Names the case where a test reports its parameter (instead of its raw bytes).
void PrintTo(const SettingCase& c, std::ostream* os) { *os << c.label; }

class BadDeviceSettings : public ::testing::TestWithParam<SettingCase> {};

TEST_P(BadDeviceSettings, OneLineNamingTheSettingExitNonZero)
{
    ScratchDir dir;
    auto environment = GetParam().environment;
    for (auto& [name, value] : environment)
        if (value.find("@DIR@") != std::string::npos) value.replace(value.find("@DIR@"), 5, dir.Path().string());
    dir.Write("bad_script.txt", "wait 3\nwiggle 1 2\n");
    const auto result = RunProgram({dir.Path(), {}, environment});
    EXPECT_NE(result.exitCode, 0) << result.output;
    EXPECT_EQ(CountLinesWith(result.output, GetParam().named), 1) << result.output;
    EXPECT_EQ(std::count(result.output.begin(), result.output.end(), '\n'), 1) << result.output;
    EXPECT_FALSE(dir.Exists("RunInfo.txt"));
}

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

}  // namespace
