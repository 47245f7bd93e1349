// Whatever the configuration file holds, or wherever the executable sits, the run goes on
// with one line at most about the file, and the settings read before a fault stay in force.
#include "program_run.h"
#include "tests/support/png_reader.h"
#include "tests/support/scratch_dir.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <optional>
#include <ostream>
#include <string>

namespace {

using nubilo::test::ButtonColour;
using nubilo::test::CountLinesWith;
using nubilo::test::ProgramOptions;
using nubilo::test::Rgb;
using nubilo::test::RgbImage;
using nubilo::test::RunProgram;
using nubilo::test::ScratchDir;
using nubilo::test::kShortRun;

// Reserves the full size up front, since one caller builds about 2 MiB out of 10-byte pieces.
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
    // The script goes into dir, the executable and its configuration into exeDir. Both may be the
    // same folder; they differ only where the executable's own path is being tested, and there
    // exeDir has to be created before the call.
    ProgramOptions options{dir.Path(), {}, {}};
    options.executable = nubilo::test::InstallExecutable(exeDir);
    // An unset config writes no file, while an empty string still creates an empty one. Binary
    // mode keeps zero bytes and line ends as given, and the temporary stream closes at the end of
    // the statement, so the file is complete before the program starts.
    if (config) std::ofstream(exeDir / "Nubilo_Config.txt", std::ios::binary) << *config;
    dir.Write("input.txt", script);
    options.environment["NUBILO_INPUT"] = (dir / "input.txt").string();
    return RunProgram(options);
}

struct ConfigCase {
    // Also becomes the suffix of the test's name, so it must be unique in its table and hold only
    // letters, digits and underscores.
    const char* label;
    std::optional<std::string> config;  // none: no file
    Rgb button;          // the colour in force after the load
};

// Names the case where a test reports its parameter (instead of its raw bytes).
void PrintTo(const ConfigCase& c, std::ostream* os) { *os << c.label; }

class BrokenConfig : public ::testing::TestWithParam<ConfigCase> {};

TEST_P(BrokenConfig, OneLineDefaultsStayRunGoesOn)
{
    const ConfigCase& c = GetParam();
    ScratchDir dir;
    const auto result = RunBesideConfig(dir, dir.Path(), c.config, kShortRun);
    // Stops here if the run failed, because the report and the picture read below are only
    // meaningful after a completed run.
    ASSERT_EQ(result.exitCode, 0) << result.output;
    // Exactly one line: falling back to the defaults silently fails the test just as repeating the
    // message does.
    EXPECT_EQ(CountLinesWith(result.output, "Nubilo_Config.txt"), 1) << result.output;
    EXPECT_NE(dir.Read("RunInfo.txt").find("Num Frames : 5\r\n"), std::string::npos);
    RgbImage shot;
    ASSERT_TRUE(nubilo::test::ReadPng((dir / "shot.png").string(), shot));
    // Measured in the screenshot, so this shows which colour was really drawn and not merely what
    // was parsed.
    const Rgb button = ButtonColour(shot);
    EXPECT_EQ(button.r, c.button.r);
    EXPECT_EQ(button.g, c.button.g);
    EXPECT_EQ(button.b, c.button.b);
}

// The two colours differ in every channel, so a setting that was lost cannot pass for one that was
// kept. An attribute value of 1 corresponds to 255 here.
const Rgb kDefaultButton{0, 28, 255};
const Rgb kRedButton{255, 0, 0};

// Cases expecting red put a valid exit_button before the fault, which shows that earlier settings
// survive it. The large file is 209715 pieces of 10 bytes plus 7 for the root tags, 2097157 bytes,
// just over 2 MiB. The junk needs its explicit length of 14, as a plain literal would end at its
// leading zero byte. In the entity case a is 10 bytes and each further entity is ten times the
// last, so h is 100 million and the attribute would expand to a billion bytes.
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
    // Pasted in right after the element's name, so it must be well-formed attribute text with its
    // quotes closed.
    const char* attributes;  // of a particle element
};

// Names the case where a test reports its parameter (instead of its raw bytes).
void PrintTo(const NumberCase& c, std::ostream* os) { *os << c.label; }

class OddNumbers : public ::testing::TestWithParam<NumberCase> {};

// The script waits 60 frames, presses, then waits 30 more, so a run that neither hangs nor ends
// early reports 90. The button's colours are odd numbers in every case too. The XML itself is well
// formed, which is why no line about the file is expected.
TEST_P(OddNumbers, ClampedAndWrappedWithoutHang)
{
    ScratchDir dir;
    const auto result = RunBesideConfig(
        dir, dir.Path(),
        std::string("<c><particle ") + GetParam().attributes + "/><exit_button r=\"nan\" g=\"inf\" b=\"-1e39\"/></c>",
        "wait 60\ndown 120 160\nwait 30\nscreenshot shot.png\nclose\n");
    ASSERT_EQ(result.exitCode, 0) << result.output;
    EXPECT_NE(dir.Read("RunInfo.txt").find("Num Frames : 90\r\n"), std::string::npos) << result.output;
    EXPECT_EQ(CountLinesWith(result.output, "Nubilo_Config.txt"), 0) << result.output;
}

// The magnitudes sit on both sides of what a float can hold: 1e30 fits, while 1e39 is beyond its
// maximum of about 3.4e38 but still fits a double. A rate of 1e20 is a finite float yet too large
// for a 64-bit integer.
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

// The link, the decoy and the script share one folder, so looking beside the link would find the
// wrong file. Only resolving the link leads to the red setting.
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
    // Red 255 rules out both the decoy and the default colour, which have no red; green 0 rules
    // them out a second time.
    EXPECT_EQ(ButtonColour(shot).r, 255);
    EXPECT_EQ(ButtonColour(shot).g, 0);
}

TEST(ExecutablePath, OverlongDirectorySaysSoOnceAndRuns)
{
    ScratchDir dir;
    // Each step adds a separator and 60 letters, so a 20-byte start reaches 325 after five steps.
    // Every single name stays within the usual 255-byte limit; only the path as a whole is long.
    auto deep = dir.Path();
    while (deep.string().size() < 300) deep /= std::string(60, 'd');
    std::filesystem::create_directories(deep);
    const auto result = RunBesideConfig(dir, deep, "<c><exit_button r=\"1\" g=\"0\" b=\"0\"/></c>", kShortRun);
    ASSERT_EQ(result.exitCode, 0) << result.output;
    // The configuration here is valid, so the one line comes from where the executable sits and
    // not from the file's content.
    EXPECT_EQ(CountLinesWith(result.output, "Nubilo_Config.txt"), 1) << result.output;
    EXPECT_NE(dir.Read("RunInfo.txt").find("Num Frames : 5\r\n"), std::string::npos);
}

}  // namespace
