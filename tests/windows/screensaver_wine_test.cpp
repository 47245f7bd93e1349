// nubilo.scr under Wine as Windows starts a screen saver: /c shows the settings box, /s covers
// the screen until the mouse moves more than a few pixels, /p HWND draws in a window made for
// the test and ends with it; none of them writes a file (screensaver_wine.sh).
#include "tests/support/scratch_dir.h"
#include "tests/support/xwd_reader.h"
#include "tests/windows/windows_program.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <map>
#include <sstream>
#include <string>

namespace {

using WineScreenSaver = nubilo::test::WindowsProgramTest;

TEST_F(WineScreenSaver, SettingsFullScreenAndPreviewAsWindowsStartsThem)
{
    nubilo::test::ScratchDir dir;
    const std::string scr = std::string(NUBILO_WINDOWS_EXE).substr(0, std::string(NUBILO_WINDOWS_EXE).size() - 4) + ".scr";
    // A Windows build from before the saver was made has the .exe alone: not built, as without the .exe.
    if (!std::filesystem::exists(scr)) GTEST_SKIP() << scr << " is not built (make windows)";
    const std::string command = "timeout 240 bash '" NUBILO_WINDOWS_TEST_DIR "/screensaver_wine.sh' '" + scr +
                                "' '" NUBILO_PREVIEW_HOST "' '" + dir.Path().string() + "'";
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
    EXPECT_EQ(r["preview_running"], "yes") << all << dir.Read("preview-err.txt");
    EXPECT_EQ(r["preview_child"], "yes") << all;
    EXPECT_EQ(r["preview_child_size"], "200x150") << all;
    EXPECT_EQ(r["preview_ended"], "yes") << all;
    EXPECT_EQ(r["files"], "0") << dir.Read("files.txt");
}

}  // namespace
