/*
 * Checks the way from the display's frame buffer to a TGA file on disk: CaptureScreen turns RGB565
 * pixels into BGR bytes, WriteTga puts given bytes behind an 18-byte header, and SaveScreenCapture
 * saves the screen under a given or free name and reports the outcome. Display settings are
 * process-wide, held both by the platform layer and in gDisplayProps, so tests set the two alike
 * before opening the display, and TearDown puts them back.
 */
#include "diag/screen_capture.h"
#include "platform/display_device.h"
#include "platform/display_support.h"
#include "platform/gx.h"
#include "tests/support/debug_output_recorder.h"
#include "tests/support/scratch_dir.h"
#include "tests/support/tga_reader.h"

#include <gtest/gtest.h>

#include <array>
#include <csignal>
#include <sys/resource.h>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace {

using nubilo::diag::SaveScreenCapture;
using nubilo::test::Bgr;
using nubilo::test::CurrentScratchDir;
using nubilo::test::DebugOutputRecorder;
using nubilo::test::ReadTga;
using nubilo::test::TgaImage;

// Rows follow each other without a gap: the pitch is width * 2 bytes, 480 for a 240-pixel row.
GXDisplayProperties PackedDisplay(std::uint32_t width, std::uint32_t height)
{
    return {width, height, 2, static_cast<std::int32_t>(width * 2), 16, kfDirect | kfDirect565};
}

// An open display of the given size showing the given pixels, row by row from the top left.
class ScreenCapture : public ::testing::Test {
protected:
    // The single memcpy relies on a packed layout, and pixels must not hold more than width *
    // height entries. A failed ASSERT returns from Show alone, not from the test that called it.
    void Show(const GXDisplayProperties& props, const std::vector<std::uint16_t>& pixels)
    {
        nubilo::platform::ConfigureDisplay(props);
        gDisplayProps = props;
        GXOpenDisplay(nullptr, GX_FULLSCREEN);
        void* frame = GXBeginDraw();
        ASSERT_NE(frame, nullptr);
        std::memcpy(frame, pixels.data(), pixels.size() * sizeof pixels[0]);
        GXEndDraw();
    }

    // Runs after a failed assertion as well, so a refused or oddly sized display does not carry
    // over to the next test.
    void TearDown() override
    {
        nubilo::platform::SetBeginDrawRefused(false);
        GXCloseDisplay();
        nubilo::platform::ConfigureDisplay(PackedDisplay(240, 320));
        gDisplayProps = PackedDisplay(240, 320);
    }
};

std::vector<std::uint8_t> ReadFile(const std::filesystem::path& path)
{
    // A file that cannot be opened gives an empty vector, so callers check the size before they
    // index.
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Each field is scaled as value * 255 / maximum and cut to a whole number. In 0x8410 red and blue
// are 16 of 31, 131.6, so 131, and green is 32 of 63, 129.5, so 129; repeating the high bits
// instead would give 132 and 130. In 0x00FF green is 7 of 63, 28.3, so 28.
TEST_F(ScreenCapture, ConvertsEachChannelExactly)
{
    const struct {
        std::uint16_t rgb565;
        Bgr bgr;
    } cases[] = {
        {0xF800, {0, 0, 255}},      // red
        {0x001F, {255, 0, 0}},      // blue
        {0x07E0, {0, 255, 0}},      // full green reaches 255
        {0xFFFF, {255, 255, 255}},  // white
        {0x00FF, {255, 28, 0}},     // the exit button's default colour
        {0x0000, {0, 0, 0}},
        {0x8410, {131, 129, 131}},  // halves round down
    };
    std::vector<std::uint16_t> row;
    for (const auto& c : cases) row.push_back(c.rgb565);
    Show(PackedDisplay(static_cast<std::uint32_t>(row.size()), 1), row);

    std::vector<std::uint8_t> bgr;
    ASSERT_TRUE(CaptureScreen(bgr));
    ASSERT_EQ(bgr.size(), row.size() * 3);
    for (std::size_t i = 0; i < row.size(); ++i) {
        const Bgr got{bgr[i * 3], bgr[i * 3 + 1], bgr[i * 3 + 2]};
        EXPECT_EQ(got, cases[i].bgr) << std::hex << cases[i].rgb565;
    }
}

// A refusal returns false, prints one message and leaves the caller's vector alone, which the lone
// 7 reveals. In the row gap case 4 pixels take 8 bytes but the pitch is 12.
TEST_F(ScreenCapture, RefusesWithoutAFrameBufferOrOnAnotherFormat)
{
    const struct {
        const char* label;
        GXDisplayProperties props;
        bool open;
        bool refused;
    } cases[] = {
        {"display not open", PackedDisplay(4, 2), false, false},
        {"drawing refused", PackedDisplay(4, 2), true, true},
        {"rgb555", {4, 2, 2, 8, 16, kfDirect | kfDirect555}, true, false},
        {"row gap", {4, 2, 2, 12, 16, kfDirect565}, true, false},
        {"too wide for a TGA", PackedDisplay(32768, 1), true, false},
    };
    for (const auto& c : cases) {
        nubilo::platform::ConfigureDisplay(c.props);
        gDisplayProps = c.props;
        if (c.open) GXOpenDisplay(nullptr, GX_FULLSCREEN);
        nubilo::platform::SetBeginDrawRefused(c.refused);
        DebugOutputRecorder output;
        std::vector<std::uint8_t> bgr = {7};
        EXPECT_FALSE(CaptureScreen(bgr)) << c.label;
        EXPECT_EQ(bgr, std::vector<std::uint8_t>{7}) << c.label;
        EXPECT_EQ(output.calls.size(), 1u) << c.label;
        nubilo::platform::SetBeginDrawRefused(false);
        GXCloseDisplay();
    }
}

// The 18 header bytes and 240 * 320 * 3 = 230400 pixel bytes make 230418. Sizes are stored low
// byte first: 320 is 0x0140, hence 0x40, 0x01. The last header byte, 0, means the first stored row
// is the bottom one.
TEST_F(ScreenCapture, TgaHeaderAndSizeOfAFullScreen)
{
    CurrentScratchDir dir;
    const std::vector<std::uint8_t> pixels(240u * 320u * 3u, 0x5A);
    ASSERT_EQ(WriteTga("full.tga", pixels.data(), 240, 320), 0);
    const std::vector<std::uint8_t> bytes = ReadFile("full.tga");
    ASSERT_EQ(bytes.size(), 230'418u);
    const std::vector<std::uint8_t> header(bytes.begin(), bytes.begin() + 18);
    const std::vector<std::uint8_t> expected = {0, 0, 2, 0, 0, 0, 0, 0, 0, 0, 0, 0, 240, 0, 0x40, 0x01, 24, 0};
    EXPECT_EQ(header, expected);
}

TEST_F(ScreenCapture, WriteTgaWritesThePixelBytesAsGiven)
{
    CurrentScratchDir dir;
    // 2x3, every byte different: any reordering of rows or bytes shows.
    std::vector<std::uint8_t> pixels(2u * 3u * 3u);
    for (std::size_t i = 0; i < pixels.size(); ++i) pixels[i] = static_cast<std::uint8_t>(i + 1);
    ASSERT_EQ(WriteTga("given.tga", pixels.data(), 2, 3), 0);
    const std::vector<std::uint8_t> bytes = ReadFile("given.tga");
    ASSERT_EQ(bytes.size(), 18u + pixels.size());
    EXPECT_EQ(std::vector<std::uint8_t>(bytes.begin() + 18, bytes.end()), pixels);
}

// CaptureScreen returns the top row first while the file stores the bottom row first, so saving
// has to reverse the rows.
TEST_F(ScreenCapture, SavedFileShowsTheScreenTheRightWayUp)
{
    CurrentScratchDir dir;
    // 3x2 with every pixel different: a flip or a mirror shows.
    const std::vector<std::uint16_t> screen = {0xF800, 0x07E0, 0x001F, 0xFFFF, 0x0000, 0x00FF};
    Show(PackedDisplay(3, 2), screen);
    std::vector<std::uint8_t> captured;
    ASSERT_TRUE(CaptureScreen(captured));

    DebugOutputRecorder output;
    SaveScreenCapture("shot.tga");
    EXPECT_EQ(output.All(), "Screen capture saved to shot.tga\n");
    TgaImage image;
    ASSERT_TRUE(ReadTga("shot.tga", image));
    ASSERT_EQ(image.width, 3);
    ASSERT_EQ(image.height, 2);
    // Fixes the orientation against the known screen; the loop below compares file and capture
    // with each other, and would pass if both were flipped alike.
    EXPECT_EQ(image.At(0, 0), (Bgr{0, 0, 255}));  // the red top-left pixel
    for (int y = 0; y < 2; ++y)
        for (int x = 0; x < 3; ++x) {
            const std::size_t i = static_cast<std::size_t>((y * 3 + x) * 3);
            EXPECT_EQ(image.At(x, y), (Bgr{captured[i], captured[i + 1], captured[i + 2]})) << x << "," << y;
        }
}

// The gap at 0001 is filled first, then 0002 is skipped for 0003; the taken files keep their 4
// bytes.
TEST_F(ScreenCapture, DefaultNameIsTheFirstFreeNumber)
{
    CurrentScratchDir dir;
    Show(PackedDisplay(2, 2), {0xFFFF, 0, 0, 0xFFFF});
    std::ofstream("Nubilo_0000.tga") << "kept";
    std::ofstream("Nubilo_0002.tga") << "kept";

    DebugOutputRecorder output;
    SaveScreenCapture(nullptr);
    SaveScreenCapture(nullptr);
    const std::vector<std::string> expected = {"Screen capture saved to Nubilo_0001.tga\n",
                                               "Screen capture saved to Nubilo_0003.tga\n"};
    EXPECT_EQ(output.calls, expected);
    EXPECT_EQ(std::filesystem::file_size("Nubilo_0001.tga"), 18u + 12u);
    EXPECT_EQ(std::filesystem::file_size("Nubilo_0003.tga"), 18u + 12u);
    EXPECT_EQ(ReadFile("Nubilo_0000.tga").size(), 4u);
    EXPECT_EQ(ReadFile("Nubilo_0002.tga").size(), 4u);
}

TEST_F(ScreenCapture, WriteTgaReportsWhatItCannotDo)
{
    CurrentScratchDir dir;
    // Room for 40000 pixels: even the 32768-pixel cases would stay inside the buffer if they were
    // not refused, since they need 98304 of its 120000 bytes.
    const std::vector<std::uint8_t> pixels(3u * 40000u, 0);
    const struct {
        const char* label;
        const char* path;
        int width;
        int height;
    } cases[] = {
        {"missing directory", "missing/shot.tga", 2, 2},
        {"zero width", "zero.tga", 0, 2},
        {"negative height", "negative.tga", 2, -1},
        {"too wide", "wide.tga", 32768, 1},
        {"too tall", "tall.tga", 1, 32768},
    };
    for (const auto& c : cases) {
        DebugOutputRecorder output;
        EXPECT_NE(WriteTga(c.path, pixels.data(), c.width, c.height), 0) << c.label;
        EXPECT_FALSE(std::filesystem::exists(c.path)) << c.label;
        ASSERT_EQ(output.calls.size(), 1u) << c.label;
        EXPECT_NE(output.calls[0].find(c.path), std::string::npos) << c.label;
    }
    EXPECT_EQ(WriteTga("widest.tga", pixels.data(), 32767, 1), 0);
}

TEST_F(ScreenCapture, WriteTgaReportsAFailedWrite)
{
    // A device is not a file to write: refused before any byte goes to it.
    if (!std::filesystem::exists("/dev/full")) GTEST_SKIP() << "no /dev/full";
    const std::vector<std::uint8_t> pixels(240u * 320u * 3u, 0);
    DebugOutputRecorder output;
    EXPECT_NE(WriteTga("/dev/full", pixels.data(), 240, 320), 0);
    EXPECT_EQ(output.calls.size(), 1u);
}

TEST_F(ScreenCapture, WriteTgaThatRunsOutOfSpaceLeavesNothingAndKeepsTheOldFile)
{
    CurrentScratchDir dir;
    std::ofstream("old.tga") << "kept";
    const std::vector<std::uint8_t> pixels(240u * 320u * 3u, 0);
    DebugOutputRecorder output;
    // A file size limit fails the writes as a full disk does.
    rlimit saved{};
    ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &saved), 0);
    // By default SIGXFSZ ends the process; ignored, it lets the write fail with EFBIG, the "File
    // too large" in the message.
    const auto previous = std::signal(SIGXFSZ, SIG_IGN);
    rlimit small = saved;
    // Only the soft limit drops, so the process may raise it again afterwards; 4096 bytes is far
    // short of the 230418 a file needs.
    small.rlim_cur = 4096;
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);
    const int newFile = WriteTga("new.tga", pixels.data(), 240, 320);
    const int oldFile = WriteTga("old.tga", pixels.data(), 240, 320);
    // Limit and handler go back before the first check on the results, so an ASSERT that returns
    // early cannot leave them changed.
    setrlimit(RLIMIT_FSIZE, &saved);
    std::signal(SIGXFSZ, previous);
    EXPECT_NE(newFile, 0);
    EXPECT_NE(oldFile, 0);
    ASSERT_EQ(output.calls.size(), 2u);
    EXPECT_EQ(output.calls[0], "TGA: writing new.tga failed: File too large\n");
    EXPECT_FALSE(std::filesystem::exists("new.tga"));
    // The old content survives only if the target is left alone until the new data is fully
    // written.
    EXPECT_EQ(ReadFile("old.tga").size(), 4u);
    // Nothing else is left in the folder: the partly written files are gone.
    std::size_t files = 0;
    for (const auto& entry : std::filesystem::directory_iterator(".")) files += entry.is_regular_file() ? 1 : 0;
    EXPECT_EQ(files, 1u);
}

TEST_F(ScreenCapture, SaveNamesTheFailure)
{
    CurrentScratchDir dir;
    Show(PackedDisplay(2, 2), {0, 0, 0, 0});
    DebugOutputRecorder output;
    SaveScreenCapture("missing/shot.tga");
    EXPECT_NE(output.All().find("not saved to missing/shot.tga"), std::string::npos) << output.All();

    GXCloseDisplay();
    DebugOutputRecorder closed;
    SaveScreenCapture(nullptr);
    EXPECT_FALSE(std::filesystem::exists("Nubilo_0000.tga"));
    EXPECT_NE(closed.All().find("not saved"), std::string::npos) << closed.All();
}

}  // namespace
