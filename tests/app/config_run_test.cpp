// Whole runs with the shipped example configuration beside the executable, as given and with
// its values changed: the picture shows the configured tint and exit button colour.
#include "program_run.h"
#include "tests/support/file_text.h"
#include "tests/support/png_reader.h"
#include "tests/support/scratch_dir.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <ostream>
#include <string>
#include <vector>

namespace {

using nubilo::test::CountLinesWith;
using nubilo::test::ProgramOptions;
using nubilo::test::RgbImage;
using nubilo::test::RunProgram;
using nubilo::test::ScratchDir;

// Heat under the pen for a while, so that the banded rim shows, then a screenshot.
constexpr const char* kPenRun = "wait 30\ndown 120 160\nwait 15\nmove 60 200\nwait 15\nscreenshot shot.png\nclose\n";

std::string ShippedExample()
{
    return nubilo::test::ReadFile(std::filesystem::path(NUBILO_APP_TEST_DIR) / "../../Nubilo_Config.txt");
}

struct Edit {
    const char* element;
    const char* attribute;
    const char* value;
};

// The example with one attribute of one element set to another value; false when not there.
bool SetValue(std::string& text, const Edit& edit)
{
    const std::string open = std::string("<") + edit.element;
    for (std::size_t at = text.find(open); at != std::string::npos; at = text.find(open, at + 1)) {
        const std::size_t nameEnd = at + open.size();
        if (nameEnd >= text.size() || (text[nameEnd] != ' ' && text[nameEnd] != '\n' && text[nameEnd] != '/')) continue;
        const std::size_t tagEnd = text.find('>', nameEnd);
        const std::size_t attribute = text.find(std::string(" ") + edit.attribute + "=\"", nameEnd);
        if (attribute == std::string::npos || attribute > tagEnd) return false;
        const std::size_t valueStart = attribute + std::strlen(edit.attribute) + 3;
        const std::size_t valueEnd = text.find('"', valueStart);
        text.replace(valueStart, valueEnd - valueStart, edit.value);
        return true;
    }
    return false;
}

struct Rgb {
    int r, g, b;
    bool operator==(const Rgb&) const = default;
};

struct ConfigRunCase {
    const char* label;
    std::vector<Edit> edits;  // to the shipped example
    Rgb button;           // the button's top row, solid button colour
    bool redShows;        // whether the tint lets each channel into the field at all
    bool greenShows;
    bool blueShows;
};

// Names the case where a test reports its parameter (instead of its raw bytes).
void PrintTo(const ConfigRunCase& c, std::ostream* os) { *os << c.label; }

class ConfiguredRun : public ::testing::TestWithParam<ConfigRunCase> {};

TEST_P(ConfiguredRun, ShowsTheTintAndTheButtonColour)
{
    const ConfigRunCase& c = GetParam();
    ScratchDir dir;
    ProgramOptions options{dir.Path(), {}, {}};
    options.executable = nubilo::test::InstallExecutable(dir.Path());
    std::string config = ShippedExample();
    ASSERT_FALSE(config.empty());
    for (const Edit& edit : c.edits) ASSERT_TRUE(SetValue(config, edit)) << edit.element << " " << edit.attribute;
    dir.Write("Nubilo_Config.txt", config);
    dir.Write("input.txt", kPenRun);
    options.environment["NUBILO_INPUT"] = (dir / "input.txt").string();
    const auto result = RunProgram(options);
    ASSERT_EQ(result.exitCode, 0) << result.output;
    EXPECT_EQ(CountLinesWith(result.output, "Nubilo_Config.txt"), 0) << result.output;

    RgbImage shot;
    ASSERT_TRUE(nubilo::test::ReadPng((dir / "shot.png").string(), shot));
    const unsigned char* corner = shot.At(shot.width - 1, 0);
    EXPECT_EQ((Rgb{corner[0], corner[1], corner[2]}), c.button)
        << int{corner[0]} << "," << int{corner[1]} << "," << int{corner[2]};

    // Every pixel of the field (the button's corner aside) stays within the tint's channels,
    // and the pen's heat makes the ones it lets in show.
    int brightest[3] = {0, 0, 0};
    for (int y = 0; y < shot.height; ++y) {
        for (int x = 0; x < shot.width; ++x) {
            if (x >= shot.width - 16 && y < 16) continue;
            const unsigned char* p = shot.At(x, y);
            for (int k = 0; k < 3; ++k) brightest[k] = std::max(brightest[k], int{p[k]});
        }
    }
    EXPECT_EQ(brightest[0] > 0, c.redShows) << brightest[0];
    EXPECT_EQ(brightest[1] > 0, c.greenShows) << brightest[1];
    EXPECT_EQ(brightest[2] > 0, c.blueShows) << brightest[2];
}

INSTANTIATE_TEST_SUITE_P(
    Example, ConfiguredRun,
    ::testing::Values(
        ConfigRunCase{"as_shipped", {}, {0, 28, 255}, true, true, false},
        ConfigRunCase{"blue_tint_red_button",
                      {{"particle", "r", "0.0"}, {"particle", "g", "0.0"}, {"particle", "b", "1.0"},
                       {"exit_button", "r", "1.0"}, {"exit_button", "g", "0.0"}, {"exit_button", "b", "0.0"}},
                      {255, 0, 0}, false, false, true},
        // 1.25 wraps to 0.25 and -1.0 to 0.
        ConfigRunCase{"wrapped_tint_white_button",
                      {{"particle", "r", "1.25"}, {"particle", "g", "-1.0"}, {"particle", "b", "0.5"},
                       {"exit_button", "r", "1"}, {"exit_button", "g", "1"}, {"exit_button", "b", "1"}},
                      {255, 255, 255}, true, false, true}),
    [](const auto& info) { return std::string(info.param.label); });

}  // namespace
