// Whatever the device, the file or the user does, the program keeps working and loses nothing.
#include "program_run.h"
#include "tests/support/png_reader.h"
#include "tests/support/scratch_dir.h"

#include <gtest/gtest.h>

#include <csignal>
#include <algorithm>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <thread>
#include <unistd.h>

namespace {

using nubilo::test::CountLinesWith;
using nubilo::test::ProgramOptions;
using nubilo::test::RgbImage;
using nubilo::test::RunProgram;
using nubilo::test::ScratchDir;

// Five steps, then a screenshot of the fifth frame and a close.
constexpr const char* kShortRun = "wait 5\nscreenshot shot.png\nclose\n";

// The exit button's top row is solid button colour; (0, 28, 255) is the default 0x00FF.
struct Rgb {
    int r, g, b;
};
// Reads the pixel at (width - 1, 0), so the shot must have been read successfully and be at least
// one pixel wide. Callers therefore assert ReadPng before they come here.
Rgb ButtonColour(const RgbImage& shot)
{
    const unsigned char* p = shot.At(shot.width - 1, 0);
    return {p[0], p[1], p[2]};
}

// Reserves the full length first, since the configurations below run up to two mebibytes; zero
// times gives an empty string.
std::string Repeat(const std::string& text, std::size_t times)
{
    std::string out;
    out.reserve(text.size() * times);
    for (std::size_t i = 0; i < times; ++i) out += text;
    return out;
}

// A scripted run of a copy of the executable installed in exeDir, with config (if any) beside it.
nubilo::test::RunResult RunBesideConfig(const ScratchDir& dir, const std::filesystem::path& exeDir,
                                        const std::optional<std::string>& config, const std::string& script)
{
    ProgramOptions options{dir.Path(), {}, {}};
    // exeDir must exist by now. It may be the run's own folder or another one: the script goes to
    // dir, while the configuration goes with the executable.
    options.executable = nubilo::test::InstallExecutable(exeDir);
    // Streaming the string writes all its bytes, embedded zeros included, and the temporary stream
    // closes at the end of the statement, so the file is complete before the program starts. An
    // empty string gives an empty file, while nullopt gives none.
    if (config) std::ofstream(exeDir / "Nubilo_Config.txt", std::ios::binary) << *config;
    dir.Write("input.txt", script);
    options.environment["NUBILO_INPUT"] = (dir / "input.txt").string();
    return RunProgram(options);
}

struct ConfigCase {
    // Becomes the last part of the test's name, so it may hold only letters, digits and
    // underscores and must be unique within the suite.
    const char* label;
    std::optional<std::string> config;  // none: no file
    Rgb button;          // the colour in force after the load
};

class BrokenConfig : public ::testing::TestWithParam<ConfigCase> {};

// A missing or faulty configuration costs one line of output and nothing else: the report still
// counts the five steps of kShortRun, and the screenshot shows which colour the load left in
// force.
TEST_P(BrokenConfig, OneLineDefaultsStayRunGoesOn)
{
    const ConfigCase& c = GetParam();
    ScratchDir dir;
    const auto result = RunBesideConfig(dir, dir.Path(), c.config, kShortRun);
    ASSERT_EQ(result.exitCode, 0) << result.output;
    EXPECT_EQ(CountLinesWith(result.output, "Nubilo_Config.txt"), 1) << result.output;
    // The line end belongs to the search text; without it, a count of 50 would match as well.
    EXPECT_NE(dir.Read("RunInfo.txt").find("Num Frames : 5\r\n"), std::string::npos);
    RgbImage shot;
    ASSERT_TRUE(nubilo::test::ReadPng((dir / "shot.png").string(), shot));
    const Rgb button = ButtonColour(shot);
    EXPECT_EQ(button.r, c.button.r);
    EXPECT_EQ(button.g, c.button.g);
    EXPECT_EQ(button.b, c.button.b);
}

// Taken as 5-6-5 bits, 0x00FF has red 0, green 7 of 63 and blue 31 of 31. Scaled to 0..255 that is
// 0, 28 and 255.
const Rgb kDefaultButton{0, 28, 255};
const Rgb kRedButton{255, 0, 0};

// What was read before a fault stays: the truncated and invalid UTF-8 cases still expect the red
// set ahead of the bad spot. The two_mebibytes case is 209,715 elements of 10 bytes plus 7 for the
// root, 2,097,157 bytes, just 5 over 2 MiB. The binary case passes its length, 14, because a plain
// C string would end at the leading zero byte. In the entity case each level is ten times the one
// before, from 10 characters for a to 100 million for h, so full expansion of the attribute would
// take a billion.
INSTANTIATE_TEST_SUITE_P(
    Files, BrokenConfig,
    ::testing::Values(
        ConfigCase{"missing", std::nullopt, kDefaultButton},
        ConfigCase{"empty", std::string(), kDefaultButton},
        ConfigCase{"not_xml", "exit_button r=1\n", kDefaultButton},
        ConfigCase{"truncated_mid_element", "<c><exit_button r=\"1\" g=\"0\" b=\"0\"/><particle r=\"0.", kRedButton},
        ConfigCase{"two_mebibytes", "<c>" + Repeat("<x a=\"1\"/>", 2 * 1024 * 1024 / 10) + "</c>", kDefaultButton},
        ConfigCase{"binary_junk", std::string("\x00\xff\x13\x37\x89PNG\r\n\x1a\n\x00\x00", 14), kDefaultButton},
        ConfigCase{"invalid_utf8", "<c><exit_button r=\"1\" g=\"0\" b=\"0\"/><p v=\"\xc3\x28\xff\"/></c>", kRedButton},
        ConfigCase{"deep_nesting", "<c>" + Repeat("<d>", 10000) + "<exit_button r=\"1\" g=\"0\" b=\"0\"/>" +
                                       Repeat("</d>", 10000) + "</c><junk/>",
                   kRedButton},
        ConfigCase{"entity_bomb",
                   "<?xml version=\"1.0\"?><!DOCTYPE c [<!ENTITY a \"aaaaaaaaaa\">"
                   "<!ENTITY b \"&a;&a;&a;&a;&a;&a;&a;&a;&a;&a;\"><!ENTITY c2 \"&b;&b;&b;&b;&b;&b;&b;&b;&b;&b;\">"
                   "<!ENTITY d \"&c2;&c2;&c2;&c2;&c2;&c2;&c2;&c2;&c2;&c2;\">"
                   "<!ENTITY e \"&d;&d;&d;&d;&d;&d;&d;&d;&d;&d;\"><!ENTITY f \"&e;&e;&e;&e;&e;&e;&e;&e;&e;&e;\">"
                   "<!ENTITY g \"&f;&f;&f;&f;&f;&f;&f;&f;&f;&f;\"><!ENTITY h \"&g;&g;&g;&g;&g;&g;&g;&g;&g;&g;\">]>"
                   "<c><exit_button r=\"1\" g=\"0\" b=\"0\"/><p v=\"&h;&h;&h;&h;&h;&h;&h;&h;&h;&h;\"/></c>",
                   kRedButton}),
    [](const auto& info) { return std::string(info.param.label); });

struct NumberCase {
    const char* label;
    // Pasted into the element as it stands, so it must be well-formed XML; a syntax error would
    // bring up the line about Nubilo_Config.txt that the test forbids.
    const char* attributes;  // of a particle element
};

class OddNumbers : public ::testing::TestWithParam<NumberCase> {};

// Unlike BrokenConfig, the XML here is sound and only the numbers are odd, so the load must pass
// without a word. The test checks that the run gets through all its steps and not what it draws.
TEST_P(OddNumbers, ClampedAndWrappedWithoutHang)
{
    ScratchDir dir;
    // The exit button's colour is out of range in every case, in addition to the case's own
    // particle attributes.
    const auto result = RunBesideConfig(
        dir, dir.Path(),
        std::string("<c><particle ") + GetParam().attributes + "/><exit_button r=\"nan\" g=\"inf\" b=\"-1e39\"/></c>",
        "wait 60\ndown 120 160\nwait 30\nscreenshot shot.png\nclose\n");
    ASSERT_EQ(result.exitCode, 0) << result.output;
    // 60 steps before the pen goes down and 30 after it. The pen lands away from the exit button
    // in the top right corner, otherwise the tap would end the run early.
    EXPECT_NE(dir.Read("RunInfo.txt").find("Num Frames : 90\r\n"), std::string::npos) << result.output;
    EXPECT_EQ(CountLinesWith(result.output, "Nubilo_Config.txt"), 0) << result.output;
}

// The values sit beyond different limits: 1e39 is too large for a float but not for a double,
// 99999999999 does not fit in 32 bits, and 1e20 does not fit in 64. Equal speeds leave a range of
// zero width.
INSTANTIATE_TEST_SUITE_P(
    Values, OddNumbers,
    ::testing::Values(NumberCase{"nan_tint", "r=\"nan\" g=\"nan\" b=\"nan\""},
                      NumberCase{"infinite_tint", "r=\"inf\" g=\"-inf\" b=\"1e30\""},
                      NumberCase{"beyond_float_tint", "r=\"-1e39\" g=\"1e39\" b=\"-1e30\""},
                      NumberCase{"negative_min_speed", "minSpeed=\"-5\" maxSpeed=\"600\""},
                      NumberCase{"huge_max_speed", "minSpeed=\"200\" maxSpeed=\"99999999999\""},
                      NumberCase{"zero_speed_range", "minSpeed=\"0\" maxSpeed=\"0\""},
                      NumberCase{"negative_rate", "emissionRate=\"-3\""},
                      NumberCase{"huge_rate", "emissionRate=\"1e20\""},
                      NumberCase{"nan_rate", "emissionRate=\"nan\""},
                      NumberCase{"zero_rate", "emissionRate=\"0\""}),
    [](const auto& info) { return std::string(info.param.label); });

// The program is started through a link in one folder while its real file lies in another, and
// each folder has its own configuration. The one beside the real file must win, even though the
// run's own folder holds the decoy.
TEST(ExecutablePath, SymlinkFindsTheConfigurationBesideTheRealExecutable)
{
    ScratchDir real;
    ScratchDir elsewhere;
    const auto exe = nubilo::test::InstallExecutable(real.Path());
    real.Write("Nubilo_Config.txt", "<c><exit_button r=\"1\" g=\"0\" b=\"0\"/></c>");
    elsewhere.Write("Nubilo_Config.txt", "<c><exit_button r=\"0\" g=\"1\" b=\"0\"/></c>");  // a decoy
    std::filesystem::create_symlink(exe, elsewhere / "nubilo");
    elsewhere.Write("input.txt", kShortRun);
    ProgramOptions options{elsewhere.Path(), {}, {{"NUBILO_INPUT", (elsewhere / "input.txt").string()}}};
    options.executable = elsewhere / "nubilo";
    const auto result = RunProgram(options);
    ASSERT_EQ(result.exitCode, 0) << result.output;
    RgbImage shot;
    ASSERT_TRUE(nubilo::test::ReadPng((elsewhere / "shot.png").string(), shot));
    // Red at 255 already rules out the other outcomes: the decoy would give (0, 255, 0) and the
    // defaults (0, 28, 255).
    EXPECT_EQ(ButtonColour(shot).r, 255);
    EXPECT_EQ(ButtonColour(shot).g, 0);
}

// The configuration beside the executable is valid, yet one line about it is expected, since the
// path to it is too long. The run itself works in the short dir, where its report is looked for.
TEST(ExecutablePath, OverlongDirectorySaysSoOnceAndRuns)
{
    ScratchDir dir;
    auto deep = dir.Path();
    while (deep.string().size() < 300) deep /= std::string(60, 'd');
    // Each step of the loop adds 61 characters, a separator and a name of 60, so the path grows by
    // nesting while each name stays below the usual limit of 255. The folders must be there before
    // the executable is copied in.
    std::filesystem::create_directories(deep);
    const auto result = RunBesideConfig(dir, deep, "<c><exit_button r=\"1\" g=\"0\" b=\"0\"/></c>", kShortRun);
    ASSERT_EQ(result.exitCode, 0) << result.output;
    EXPECT_EQ(CountLinesWith(result.output, "Nubilo_Config.txt"), 1) << result.output;
    EXPECT_NE(dir.Read("RunInfo.txt").find("Num Frames : 5\r\n"), std::string::npos);
}

struct DisplayCase {
    // Width first, then height; it must agree with the two numbers below, which the report and the
    // screenshot are checked against.
    const char* screen;
    int width;
    int height;
};

class DisplaySizes : public ::testing::TestWithParam<DisplayCase> {};

// Checks that displays smaller than the exit button, and a very large one, still draw, take a tap
// and report their true size.
TEST_P(DisplaySizes, RunDrawAndReport)
{
    const DisplayCase& c = GetParam();
    ScratchDir dir;
    // The pen on the exit button's last pixel, or the display's corner where it is smaller.
    const std::string script = "wait 3\ndown " + std::to_string(c.width - 1) + " 0\nwait 20\nclose\n";
    // The screenshot comes before the tap, because the tap ends the run and later lines are not
    // reached.
    dir.Write("input.txt", std::string("wait 3\nscreenshot shot.png\n") + script);
    const auto result = RunProgram(
        {dir.Path(), {}, {{"NUBILO_SCREEN", c.screen}, {"NUBILO_INPUT", (dir / "input.txt").string()}}});
    ASSERT_EQ(result.exitCode, 0) << result.output;
    const std::string report = dir.Read("RunInfo.txt");
    EXPECT_NE(report.find("Width      : " + std::to_string(c.width) + "\r\n"), std::string::npos) << report;
    EXPECT_NE(report.find("Height     : " + std::to_string(c.height) + "\r\n"), std::string::npos) << report;
    // Two bytes per pixel: a width of 240 gives 480.
    EXPECT_NE(report.find("Pitch Y    : " + std::to_string(c.width * 2) + "\r\n"), std::string::npos) << report;
    // Steps 1 to 6 come from the two waits of 3, and step 7 sees the pen. A tap that missed the
    // button would let the run go on to 26 steps.
    EXPECT_NE(report.find("Num Frames : 7\r\n"), std::string::npos) << report;  // the tap ends step 7
    RgbImage shot;
    ASSERT_TRUE(nubilo::test::ReadPng((dir / "shot.png").string(), shot));
    EXPECT_EQ(shot.width, c.width);
    EXPECT_EQ(shot.height, c.height);
    // The button's top-right pixel is always drawn, clipped or not.
    EXPECT_EQ(ButtonColour(shot).b, 255);
}

INSTANTIATE_TEST_SUITE_P(Screens, DisplaySizes,
                         ::testing::Values(DisplayCase{"1x1", 1, 1}, DisplayCase{"2x2", 2, 2},
                                           DisplayCase{"15x15", 15, 15}, DisplayCase{"16x16", 16, 16},
                                           DisplayCase{"17x5", 17, 5}, DisplayCase{"5x17", 5, 17},
                                           DisplayCase{"240x320", 240, 320}, DisplayCase{"3840x2160", 3840, 2160}),
                         [](const auto& info) {
                             // Copied into a std::string because two C strings cannot be joined
                             // with +; 17x5 becomes s17x5.
                             std::string name = info.param.screen;
                             return "s" + name;
                         });

struct SettingCase {
    const char* label;
    std::map<std::string, std::string> environment;
    // For a bad script line this is the script's name and line number instead of a variable.
    const char* named;  // the setting the one error line names
};

class BadDeviceSettings : public ::testing::TestWithParam<SettingCase> {};

// A bad setting must stop the program before it runs: a non-zero exit, no report, and one line
// that tells the user what to correct.
TEST_P(BadDeviceSettings, OneLineNamingTheSettingExitNonZero)
{
    ScratchDir dir;
    // A copy, because the parameter is const and the folder is known only now.
    auto environment = GetParam().environment;
    // The cases are built before any scratch folder exists, so they write @DIR@ where its path
    // belongs. Only the first one in a value is replaced, and 5 is the length of the mark.
    for (auto& [name, value] : environment)
        if (value.find("@DIR@") != std::string::npos) value.replace(value.find("@DIR@"), 5, dir.Path().string());
    dir.Write("bad_script.txt", "wait 3\nwiggle 1 2\n");
    const auto result = RunProgram({dir.Path(), {}, environment});
    EXPECT_NE(result.exitCode, 0) << result.output;
    EXPECT_EQ(CountLinesWith(result.output, GetParam().named), 1) << result.output;
    // Counts all line ends, so that the line found above is also the whole output.
    EXPECT_EQ(std::count(result.output.begin(), result.output.end(), '\n'), 1) << result.output;
    EXPECT_FALSE(dir.Exists("RunInfo.txt"));
}

// 70000x70000 would be 4.9 billion pixels, more than 32 bits can count. The script
// no_such_script.txt is left out on purpose, so that opening it fails.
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

TEST(RunReport, UnwritableReportEndsTheRunNormally)
{
    ScratchDir dir;
    // A folder in the report's place blocks the write even for root, whom file permissions would
    // not stop.
    std::filesystem::create_directory(dir / "RunInfo.txt");
    dir.Write("input.txt", kShortRun);
    const auto result = RunProgram({dir.Path(), {}, {{"NUBILO_INPUT", (dir / "input.txt").string()}}});
    // The report is written without being asked for, so its loss alone does not change the exit
    // code.
    EXPECT_EQ(result.exitCode, 0) << result.output;
    EXPECT_EQ(CountLinesWith(result.output, "RunInfo.txt"), 1) << result.output;
    EXPECT_NE(result.output.find("Nubilo ver"), std::string::npos) << "the about box still shows";
    EXPECT_TRUE(dir.Exists("shot.png")) << "nothing else is lost";
}

// Here both the report and a requested screenshot fail. The screenshot makes the exit code 3,
// while the report costs only its one line.
TEST(RunReport, ReadOnlyDirectoryEndsTheRunNormally)
{
    ScratchDir dir;
    ScratchDir runtime;
    ScratchDir bin;
    // Written before the permissions change below, after which the folder takes no new files.
    dir.Write("input.txt", "wait 5\nscreenshot shot.png\nclose\n");
    ProgramOptions options{dir.Path(), runtime.Path(), {{"NUBILO_INPUT", (dir / "input.txt").string()}}};
    // Root ignores permissions, so as root the run is made as nobody, who may not write here.
    if (geteuid() == 0) {
        // Mode 0705: the owner keeps everything, while others may list and enter but not write.
        constexpr auto kOthersEnter = std::filesystem::perms::owner_all | std::filesystem::perms::others_read |
                                      std::filesystem::perms::others_exec;
        // The run needs a runtime folder it can use, so this one is handed to the user it runs as.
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

// The coordinates lie far outside the display and beyond 16 bits: x swings from 70000 to -70001
// and so on up to -79999, and y climbs to 9,969,003. However many events arrive, they must not
// cost steps of their own.
TEST(PenInput, FloodOfFarOutsideEventsIsClampedAndKeepsTheStepTiming)
{
    ScratchDir dir;
    std::string script = "wait 5\ndown -100000 -100000\n";
    for (int i = 0; i < 10000; ++i)
        script += "move " + std::to_string((i % 2 == 0 ? 1 : -1) * (70000 + i)) + " " + std::to_string(i * 997) + "\n";
    // Far right and above the top clamps onto the exit button's corner.
    script += "move 99999999 -5\nwait 5\nclose\n";
    dir.Write("input.txt", script);
    const auto result = RunProgram({dir.Path(), {}, {{"NUBILO_INPUT", (dir / "input.txt").string()}}});
    ASSERT_EQ(result.exitCode, 0) << result.output;
    // All of them arrive before step 6, which sees the pen on the button and ends the run.
    EXPECT_NE(dir.Read("RunInfo.txt").find("Num Frames : 6\r\n"), std::string::npos) << dir.Read("RunInfo.txt");
}

// The shared runtime folder makes the three rivals, while separate working folders show which of
// them ran.
TEST(SingleInstance, ThreeAtOnceOnlyOneRuns)
{
    ScratchDir runtime;
    ScratchDir dirs[3];
    pid_t pids[3];
    // All are started before the first wait; waiting inside this loop would let each run alone and
    // leave three reports.
    for (int i = 0; i < 3; ++i) {
        // Long enough that all three start while the first still runs.
        dirs[i].Write("input.txt", "wait 20000\nclose\n");
        pids[i] = nubilo::test::StartProgram(
            {dirs[i].Path(), runtime.Path(), {{"NUBILO_INPUT", (dirs[i] / "input.txt").string()}}},
            dirs[i] / "output.txt");
    }
    int reports = 0;
    for (int i = 0; i < 3; ++i) {
        // The two that give way also exit with 0, since their scripts ask for no screenshot or
        // capture.
        EXPECT_EQ(nubilo::test::WaitProgram(pids[i]), 0) << dirs[i].Read("output.txt");
        reports += dirs[i].Exists("RunInfo.txt") ? 1 : 0;
    }
    // Which start wins is left to timing, so only the number of reports is checked.
    EXPECT_EQ(reports, 1);
}

}  // namespace
