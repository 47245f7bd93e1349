/*
 * Checks the text of the run report, from the names of the display flags to the file it is written
 * to. The fixture puts a fixed display into the global gDisplayProps and registers the program's
 * resources, since the report takes its device lines from the one and its version from the other.
 * The tests then compare FormatRunInfo with exact text, and WriteRunInfo with what FormatRunInfo
 * returns for the same arguments.
 */
#include "app/program_resources.h"
#include "app/run_info.h"
#include "platform/display_support.h"
#include "platform/resources.h"
#include "platform/wide_text.h"
#include "tests/support/debug_output_recorder.h"
#include "tests/support/file_text.h"
#include "tests/support/scratch_dir.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <unistd.h>

namespace {

using nubilo::app::FormatRunInfo;
using nubilo::app::kDisplayFlagsTextSize;
using nubilo::app::RegisterProgramResources;
using nubilo::platform::Utf16ToUtf8;

// The capacity is what DescribeDisplayFlags is told, not the size of the array, so it must not
// exceed kDisplayFlagsTextSize.
std::string Flags(std::uint32_t flags, std::size_t capacity = kDisplayFlagsTextSize)
{
    WCHAR text[kDisplayFlagsTextSize];
    DescribeDisplayFlags(flags, text, capacity);
    return Utf16ToUtf8(text);
}

// Bits without a name add nothing, not even a space. 0xA0 is 0x80 and 0x20, hence two names; each
// name brings its own trailing space, the last one too.
TEST(DescribeDisplayFlags, NamesTheKnownBitsInReportOrder)
{
    const struct {
        std::uint32_t flags;
        const char* text;
    } cases[] = {
        {0xA0, "kfDirect kfDirect565 "},
        {0, ""},
        {0x1 | 0x2 | 0x4 | 0x200 | 0x80000000u, ""},
        {0x5F8, "kfLandscape kfPalette kfDirect kfDirectInverted kfDirect555 kfDirect565 kfDirect888 "},
        {kfDirect888 | kfLandscape, "kfLandscape kfDirect888 "},
    };
    for (const auto& c : cases) EXPECT_EQ(Flags(c.flags), c.text) << std::hex << c.flags;
    EXPECT_EQ(Flags(0x5F8).size(), 84u);
}

// The capacity includes the terminator: 10 leaves nine characters, cut in mid-name, and 1 leaves
// an empty text.
TEST(DescribeDisplayFlags, StaysWithinASmallBuffer)
{
    EXPECT_EQ(Flags(0x5F8, 10), "kfLandsca");
    EXPECT_EQ(Flags(0xA0, 1), "");
}

class RunInfoTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        saved = gDisplayProps;
        gDisplayProps = {240, 320, 2, 480, 16, 0xA0};
        // Needed before every test, because one of them registers no resources and leaves it so.
        RegisterProgramResources();
    }
    void TearDown() override { gDisplayProps = saved; }
    GXDisplayProperties saved{};
};

// The rate is 300 / 10 = 30. The raw flags are hexadecimal without a prefix, and no line end
// follows them.
TEST_F(RunInfoTest, ReportTextIsExact)
{
    EXPECT_EQ(FormatRunInfo(10.0f, 300),
              "== Run info ==\r\n"
              "Version    : 1, 0, 0, 2\r\n"
              "Num Frames : 300\r\n"
              "Total time : 10.000000\r\n"
              "FPS        : 30.000000\r\n"
              "== Device info ==\r\n"
              "Bit depth  : 16\r\n"
              "Pitch X    : 2\r\n"
              "Pitch Y    : 480\r\n"
              "Width      : 240\r\n"
              "Height     : 320\r\n"
              "Flags      : kfDirect kfDirect565 \r\n"
              "Raw flags  : a0");
}

// A time of zero must not be divided by: 0 / 0 would print as nan.
TEST_F(RunInfoTest, ZeroRunHasZeroRateAndEmptyFlags)
{
    gDisplayProps = {240, 320, 2, 480, 16, 0};
    const std::string text = FormatRunInfo(0.0f, 0);
    EXPECT_NE(text.find("\r\nNum Frames : 0\r\n"), std::string::npos);
    EXPECT_NE(text.find("\r\nTotal time : 0.000000\r\n"), std::string::npos);
    EXPECT_NE(text.find("\r\nFPS        : 0.000000\r\n"), std::string::npos);
    EXPECT_NE(text.find("\r\nFlags      : \r\nRaw flags  : 0"), std::string::npos);
    EXPECT_EQ(text.back(), '0');
}

TEST_F(RunInfoTest, VersionFallsBackWithoutAVersionRecord)
{
    std::u16string version;
    EXPECT_TRUE(GetVersionString(version));
    EXPECT_EQ(version, u"1, 0, 0, 2");
    // Takes the version record away; the call then returns false but still fills in a text, which
    // the report prints.
    nubilo::platform::RegisterResources(nullptr);
    EXPECT_FALSE(GetVersionString(version));
    EXPECT_EQ(version, u"Unknown Version");
    EXPECT_NE(FormatRunInfo(1.0f, 1).find("Version    : Unknown Version\r\n"), std::string::npos);
}

TEST_F(RunInfoTest, FileHoldsExactlyOneReportWithoutFinalLineEnd)
{
    nubilo::test::ScratchDir dir;
    const std::string file = (dir / "RunInfo.txt").string();
    const std::u16string wideName = nubilo::platform::Utf8ToUtf16(file);
    WriteRunInfo(wideName.c_str(), 20.0f, 900);
    // The second report replaces the first; appending would leave both in the file.
    WriteRunInfo(wideName.c_str(), 10.0f, 300);
    const std::string text = nubilo::test::ReadFile(file);
    EXPECT_EQ(text, FormatRunInfo(10.0f, 300));
    EXPECT_EQ(text.substr(text.size() - 2), "a0");
}

TEST_F(RunInfoTest, UnwritableReportIsLoggedNotFatal)
{
    nubilo::test::ScratchDir dir;
    std::filesystem::create_directory(dir / "RunInfo.txt");  // a directory of that name
    nubilo::test::DebugOutputRecorder output;
    const std::u16string wideName = nubilo::platform::Utf8ToUtf16((dir / "RunInfo.txt").string());
    WriteRunInfo(wideName.c_str(), 1.0f, 1);
    const std::string captured = output.All();
    EXPECT_NE(captured.find("Could not write"), std::string::npos) << captured;
    EXPECT_EQ(captured.back(), '\n');
}

}  // namespace
