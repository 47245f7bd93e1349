// The program in a real window on a virtual X server, driven by mouse and keys.
#include "program_run.h"
#include "tests/support/file_text.h"
#include "tests/support/png_reader.h"
#include "tests/support/scratch_dir.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

namespace {

TEST(WindowDevice, RunsDrawsAndQuitsUnderAVirtualDisplay)
{
    nubilo::test::ScratchDir dir;
    const std::string command = std::string("bash '") + NUBILO_APP_TEST_DIR + "/window_smoke.sh' '" +
                                NUBILO_EXECUTABLE + "' '" + dir.Path().string() + "'";
    const int status = std::system(command.c_str());
    if (WIFEXITED(status) && WEXITSTATUS(status) == 77) GTEST_SKIP() << "no virtual X server (Xvfb) installed";
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << dir.Read("output.txt");

    // The desktop sees the product's name and the desktop entry's class, whatever title the
    // program gave its window.
    const std::string names = dir.Read("names.txt");
    EXPECT_NE(names.find("WM_NAME(UTF8_STRING) = \"Nubilo\"\n"), std::string::npos) << names;
    EXPECT_NE(names.find("_NET_WM_NAME(UTF8_STRING) = \"Nubilo\"\n"), std::string::npos) << names;
    const std::string entry = nubilo::test::ReadFile(NUBILO_SOURCE_DIR "/app/desktop/nubilo.desktop");
    const std::size_t at = entry.find("\nStartupWMClass=");
    ASSERT_NE(at, std::string::npos) << entry;
    const std::size_t from = at + std::string("\nStartupWMClass=").size();
    const std::string wmClass = entry.substr(from, entry.find('\n', from) - from);
    EXPECT_NE(names.find("WM_CLASS(STRING) = \"" + wmClass + "\", \"" + wmClass + "\"\n"), std::string::npos)
        << names;

    // A plain start says nothing that is no news: the configuration is found beside the built
    // program, and the way it presents is told only when asked for (NUBILO_VERBOSE).
    const std::string output = dir.Read("output.txt");
    EXPECT_EQ(output.find("File not found"), std::string::npos) << output;
    EXPECT_EQ(output.find("nubilo: window:"), std::string::npos) << output;

    const std::string report = dir.Read("RunInfo.txt");
    EXPECT_NE(report.find("Width      : 240\r\n"), std::string::npos) << report;
    EXPECT_EQ(report.find("Num Frames : 0\r\n"), std::string::npos) << report;

    nubilo::test::RgbImage shot;
    ASSERT_TRUE(nubilo::test::ReadPng((dir / "shot.png").string(), shot)) << dir.Read("output.txt");
    EXPECT_EQ(shot.width, 240);
    EXPECT_EQ(shot.height, 320);
    // The pen's heat and the falling particles leave bright pixels away from the exit button.
    std::size_t lit = 0;
    for (int y = 16; y < shot.height; ++y)
        for (int x = 0; x < shot.width; ++x) {
            const unsigned char* p = shot.At(x, y);
            if (p[0] + p[1] + p[2] > 0) ++lit;
        }
    EXPECT_GT(lit, 100u);
}

}  // namespace
