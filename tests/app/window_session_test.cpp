// Window sessions under a virtual X server: full screen and a resized window show the display
// at the largest whole zoom that fits, centred, the pen mapped through it and ignored on the
// border; the session's recording, replayed headless on the virtual clock, ends on the same
// frame.
#include "program_run.h"
#include "tests/support/png_reader.h"
#include "tests/support/scratch_dir.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <sstream>
#include <string>
#include <vector>

namespace {

using nubilo::test::ScratchDir;

// 0: ran; 77: no virtual X server here.
int RunSession(const char* mode, const ScratchDir& dir)
{
    const std::string command = std::string("bash '") + NUBILO_APP_TEST_DIR + "/window_session.sh' " + mode + " '" +
                                NUBILO_EXECUTABLE + "' '" + dir.Path().string() + "'";
    const int status = std::system(command.c_str());
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

std::vector<std::string> Lines(const std::string& text, const std::string& prefix)
{
    std::vector<std::string> out;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);)
        if (line.rfind(prefix, 0) == 0) out.push_back(line);
    return out;
}

// The recorded session played headless on the virtual clock ends on the window's frame.
void ExpectReplayEndsOnTheSameFrame(const ScratchDir& dir)
{
    nubilo::test::ProgramOptions options;
    options.workingDir = dir / "replay";
    std::filesystem::create_directories(options.workingDir);
    options.environment["NUBILO_INPUT"] = (dir / "session.txt").string();
    options.environment["NUBILO_SCREENSHOT"] = (dir / "replay.png").string();
    const auto result = nubilo::test::RunProgram(options);
    ASSERT_EQ(result.exitCode, 0) << result.output;
    nubilo::test::RgbImage window;
    nubilo::test::RgbImage replay;
    ASSERT_TRUE(nubilo::test::ReadPng((dir / "window.png").string(), window)) << dir.Read("output.txt");
    ASSERT_TRUE(nubilo::test::ReadPng((dir / "replay.png").string(), replay)) << result.output;
    ASSERT_EQ(window.width, replay.width);
    ASSERT_EQ(window.height, replay.height);
    EXPECT_TRUE(window.rgb == replay.rgb) << "the replay ends on another frame\n" << dir.Read("session.txt");
    std::size_t lit = 0;
    for (int y = 16; y < window.height; ++y)
        for (int x = 0; x < window.width; ++x)
            if (window.At(x, y)[0] > 0) ++lit;
    EXPECT_GT(lit, 100u) << "the frame shows the run";
}

TEST(WindowSession, FullScreenKeysZoomBorderAndReplay)
{
    ScratchDir dir;
    const int status = RunSession("fullscreen", dir);
    if (status == 77) GTEST_SKIP() << "no virtual X server here";
    ASSERT_EQ(status, 0) << dir.Read("output.txt");

    // Full screen covers the 1024x768 screen; F11 gives the window at zoom 2 back, centred;
    // Alt+Enter full screen again.
    EXPECT_EQ(dir.Read("geometry.txt"), "0 0 1024 768 \n272 64 480 640 \n0 0 1024 768 \n") << dir.Read("output.txt");

    const std::string session = dir.Read("session.txt");
    // The tap on the border is no pen; the stroke maps through zoom 2 from (272, 64); the tap in
    // the window maps from its corner; the last tap is display pixel (4, 3) in full screen.
    const std::vector<std::string> downs = Lines(session, "down ");
    EXPECT_EQ(downs, (std::vector<std::string>{"down 50 100", "down 50 200", "down 4 3"})) << session;
    EXPECT_EQ(Lines(session, "move ").back(), "move 100 125") << session;
    // The device's keys are not the program's: only Ctrl+Q is recorded.
    EXPECT_EQ(Lines(session, "key "), (std::vector<std::string>{"key ctrl+q"})) << session;
    EXPECT_EQ(dir.Read("output.txt").find("cannot"), std::string::npos) << dir.Read("output.txt");
    // The path chosen at start is logged; the window carries the icon's largest picture, the
    // full-colour 256x256 one.
    EXPECT_NE(dir.Read("output.txt").find("nubilo: window: presenting through "), std::string::npos)
        << dir.Read("output.txt");
    EXPECT_NE(dir.Read("icon.txt").find("_NET_WM_ICON = 256 x 256"), std::string::npos) << dir.Read("icon.txt");
    ExpectReplayEndsOnTheSameFrame(dir);
}

// Both presentation paths: the window surface (what a virtual X server's software OpenGL gets)
// and SDL's renderer, asked for by name.
class ResizedWindow : public testing::TestWithParam<const char*> {};

TEST_P(ResizedWindow, ShowsTheDisplayAtTheZoomThatFitsCentred)
{
    ScratchDir dir;
    const std::string driver = GetParam();
    if (!driver.empty()) setenv("SDL_RENDER_DRIVER", driver.c_str(), 1);
    const int status = RunSession("resize", dir);
    unsetenv("SDL_RENDER_DRIVER");
    if (status == 77) GTEST_SKIP() << "no virtual X server here";
    ASSERT_EQ(status, 0) << dir.Read("output.txt");
    const std::string path = driver.empty() ? "presenting through the window surface"
                                            : "presenting through SDL's renderer (SDL_RENDER_DRIVER=" + driver + ")";
    EXPECT_NE(dir.Read("output.txt").find(path), std::string::npos) << dir.Read("output.txt");
    const std::string geometry = dir.Read("geometry.txt");
    EXPECT_NE(geometry.find(" 240 320 \n"), std::string::npos) << geometry;
    EXPECT_NE(geometry.find(" 500 700 \n"), std::string::npos) << geometry;
    // 500x700 holds the display at zoom 2 from (10, 30): (211, 331) is pixel (100, 150), and
    // (5, 5) is border.
    const std::string session = dir.Read("session.txt");
    EXPECT_EQ(Lines(session, "down "), (std::vector<std::string>{"down 100 150"})) << session;
    ExpectReplayEndsOnTheSameFrame(dir);
}

INSTANTIATE_TEST_SUITE_P(Paths, ResizedWindow, testing::Values("", "software"));

TEST(WindowSession, DesktopScreenFillsTheMonitorAtZoomN)
{
    ScratchDir dir;
    const int status = RunSession("desktop", dir);
    if (status == 77) GTEST_SKIP() << "no virtual X server here";
    ASSERT_EQ(status, 0) << dir.Read("output.txt");
    EXPECT_EQ(dir.Read("geometry.txt"), "0 0 1024 768 \n") << dir.Read("output.txt");
    const std::string report = dir.Read("RunInfo.txt");
    EXPECT_NE(report.find("Width      : 512\r\n"), std::string::npos) << report;
    EXPECT_NE(report.find("Height     : 384\r\n"), std::string::npos) << report;
}

// The menu's full-screen action, run as the desktop entry says: the whole monitor at zoom 3,
// the run's files in the state folder, and the window's state kept there for the next start.
TEST(WindowSession, TheDesktopEntrysFullScreenActionFillsTheMonitor)
{
    ScratchDir dir;
    const int status = RunSession("action", dir);
    if (status == 77) GTEST_SKIP() << "no virtual X server here";
    ASSERT_EQ(status, 0) << dir.Read("output.txt");
    EXPECT_EQ(dir.Read("geometry.txt"), "0 0 1024 768 \n") << dir.Read("output.txt");
    const std::string report = dir.Read("home/.local/state/nubilo/RunInfo.txt");
    EXPECT_NE(report.find("Width      : 341\r\n"), std::string::npos) << report << dir.Read("output.txt");
    EXPECT_NE(report.find("Height     : 256\r\n"), std::string::npos) << report;
    EXPECT_TRUE(dir.Exists("home/.local/state/nubilo/window.txt")) << dir.Read("output.txt");
    EXPECT_FALSE(dir.Exists("RunInfo.txt")) << "the run's files go to the state folder";
}

}  // namespace
