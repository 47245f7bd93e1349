// nubilo.scr under Wine as Windows starts a screen saver: /c shows the settings box, /s covers
// the screen until the mouse moves more than a few pixels, /p HWND draws in a window made for
// the test and ends with it, judged against a control child painted with plain GDI; none of
// them writes a file (screensaver_wine.sh).
#include "tests/support/scratch_dir.h"
#include "tests/support/xwd_reader.h"
#include "tests/windows/windows_program.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdlib>
#include <filesystem>
#include <iostream>
#include <map>
#include <sstream>
#include <string>

namespace {

using WineScreenSaver = nubilo::test::WindowsProgramTest;
using Rgb = std::array<unsigned char, 3>;

constexpr Rgb kGreen{0, 200, 0};  // the control's child
constexpr Rgb kBlue{0, 0, 255};   // the preview host's own window

// The pixels of colour in the 200 x 150 preview whose corner is at (left, top) on the screen.
int Count(const nubilo::test::RgbImage& screen, int left, int top, const Rgb& colour)
{
    int count = 0;
    for (int y = top; y < top + 150; ++y)
        for (int x = left; x < left + 200; ++x) {
            if (x < 0 || y < 0 || x >= screen.width || y >= screen.height) continue;
            const unsigned char* p = screen.At(x, y);
            count += p[0] == colour[0] && p[1] == colour[1] && p[2] == colour[2];
        }
    return count;
}

TEST_F(WineScreenSaver, SettingsFullScreenAndPreviewAsWindowsStartsThem)
{
    nubilo::test::ScratchDir dir;
    const std::string scr = std::string(NUBILO_WINDOWS_EXE).substr(0, std::string(NUBILO_WINDOWS_EXE).size() - 4) + ".scr";
    // A Windows build from before the saver was made has the .exe alone: not built, as without the .exe.
    if (!std::filesystem::exists(scr)) GTEST_SKIP() << scr << " is not built (make windows)";
    const std::string command = "timeout 240 bash '" NUBILO_WINDOWS_TEST_DIR "/screensaver_wine.sh' '" + scr +
                                "' '" NUBILO_PREVIEW_HOST "' '" NUBILO_PREVIEW_CONTROL "' '" +
                                dir.Path().string() + "'";
    const int status = std::system(command.c_str());
    if (WIFEXITED(status) && WEXITSTATUS(status) == 77) GTEST_SKIP() << "no Wine or no virtual X server";
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << dir.Read("result.txt");
    std::map<std::string, std::string> r;
    std::istringstream lines(dir.Read("result.txt"));
    for (std::string line; std::getline(lines, line);) {
        const std::size_t space = line.find(' ');
        if (space != std::string::npos) r[line.substr(0, space)] = line.substr(space + 1);
    }
    const std::string all = dir.Read("result.txt");
    EXPECT_EQ(r["settings_box"], "yes") << all << dir.Read("settings.txt");
    EXPECT_EQ(r["settings_exit"], "0") << all;
    EXPECT_EQ(r["full_size"], "1024x768") << all << dir.Read("full.txt");
    EXPECT_EQ(r["full_after_nudge"], "running") << all;
    EXPECT_EQ(r["full_exit"], "0") << all;
    EXPECT_EQ(r["full_key_exit"], "0") << all << dir.Read("full-key.txt");
    EXPECT_EQ(r["full_click_alive"], "yes") << all;
    EXPECT_EQ(r["full_click_exit"], "0") << all << dir.Read("full-click.txt");
    // Full screen, the picture covers the screen: particles and the pen's heat all over it.
    nubilo::test::RgbImage screen;
    ASSERT_TRUE(nubilo::test::ReadXwd((dir / "full.xwd").string(), screen));
    int lit[2] = {};  // the left half, the right half
    for (int y = 0; y < screen.height; ++y)
        for (int x = 0; x < screen.width; ++x) {
            const unsigned char* p = screen.At(x, y);
            lit[x * 2 / screen.width] += p[0] + p[1] + p[2] > 0;
        }
    EXPECT_GT(lit[0], 200);
    EXPECT_GT(lit[1], 200);
    // The control: a child painted green with plain GDI shows where its parent is its own
    // process's window. Whether it shows in another process's window says whether the saver's
    // preview can: where the control's shows, the saver's must too (its own pixels, not the
    // host's blue); where it does not (Wine 8), the limit is the host system's.
    nubilo::test::RgbImage ownScreen;
    ASSERT_TRUE(nubilo::test::ReadXwd((dir / "control-own.xwd").string(), ownScreen)) << all;
    EXPECT_EQ(Count(ownScreen, 300, 300, kGreen), 200 * 150) << all;
    EXPECT_EQ(r["control_child_size"], "200x150") << all << dir.Read("control-err.txt");
    EXPECT_EQ(r["control_ended"], "yes") << all;
    nubilo::test::RgbImage controlScreen;
    ASSERT_TRUE(nubilo::test::ReadXwd((dir / "control.xwd").string(), controlScreen)) << all;
    int controlX = -1;
    int controlY = -1;
    std::istringstream(r["control_child_at"]) >> controlX >> controlY;
    const int controlGreen = Count(controlScreen, controlX, controlY, kGreen);
    nubilo::test::RgbImage previewScreen;
    ASSERT_TRUE(nubilo::test::ReadXwd((dir / "preview.xwd").string(), previewScreen)) << all;
    int previewX = -1;
    int previewY = -1;
    std::istringstream(r["preview_child_at"]) >> previewX >> previewY;
    const int hostBlue = Count(previewScreen, previewX, previewY, kBlue);
    if (controlGreen == 200 * 150) {
        EXPECT_LT(hostBlue, 200 * 150 / 2) << "the control's child shows in another process's window, the saver's does not";
    } else {
        // Not a misread: the control's child is nowhere and its parent's blue is all there is.
        EXPECT_EQ(controlGreen, 0) << all;
        EXPECT_EQ(Count(controlScreen, controlX, controlY, kBlue), 200 * 150) << all;
        std::cout << "[ NOTE ] a child of another process's window does not show here (the control's "
                     "pixels are its parent's); the preview's are not judged\n";
    }
    EXPECT_EQ(r["preview_running"], "yes") << all << dir.Read("preview-err.txt");
    EXPECT_EQ(r["preview_child"], "yes") << all;
    EXPECT_EQ(r["preview_child_size"], "200x150") << all;
    EXPECT_EQ(r["preview_ended"], "yes") << all;
    EXPECT_EQ(r["files"], "0") << dir.Read("files.txt");
}

}  // namespace
