// The display server killed under a running window (X, or a Wayland compositor), at different
// moments of the run: the program ends by itself as a close signal ends it, says so in one
// line, and spins on nothing.
#include "tests/support/scratch_dir.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

namespace {

struct LossCase {
    const char* screen;
    const char* zoom;
    const char* fullScreen;
    const char* delay;  // seconds the window runs before the server is killed; "about": once the
                        // about box is up
    const char* server = "x11";
};

constexpr LossCase kCases[] = {
    {"240x320", "3", "0", "0"},   {"240x320", "3", "0", "0.3"}, {"240x320", "3", "0", "1"},
    {"240x320", "3", "0", "2.2"}, {"640x480", "1", "0", "0.1"}, {"640x480", "1", "0", "1.5"},
    {"240x320", "2", "1", "0.5"}, {"240x320", "3", "0", "about"}, {"240x320", "3", "0", "2", "weston"}, {"640x480", "1", "0", "3", "weston"},
};

class DisplayLoss : public testing::TestWithParam<LossCase> {};

TEST_P(DisplayLoss, EndsTheRunAsACloseSignalDoes)
{
    const LossCase& c = GetParam();
    nubilo::test::ScratchDir dir;
    const std::string command = std::string("bash '") + NUBILO_APP_TEST_DIR + "/display_loss.sh' '" + NUBILO_EXECUTABLE +
                                "' '" + dir.Path().string() + "' " + c.screen + " " + c.zoom + " " + c.fullScreen +
                                " " + c.delay + " " + c.server;
    const int status = std::system(command.c_str());
    if (WIFEXITED(status) && WEXITSTATUS(status) == 77) GTEST_SKIP() << "no Xvfb, or no " << c.server << ", installed";
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << dir.Read("output.txt");

    const std::string output = dir.Read("output.txt");
    // Ended by itself within the bound, with a close signal's status.
    EXPECT_EQ(dir.Read("ended.txt"), "0\n") << output;
    std::string display = dir.Read("display.txt");
    display.erase(display.find_last_not_of('\n') + 1);
    const std::string line = "nubilo: the " + display + " went away; the run ends as on a close signal\n";
    const std::size_t at = output.find(line);
    EXPECT_NE(at, std::string::npos) << output;
    EXPECT_EQ(output.find(line, at + 1), std::string::npos) << "said once\n" << output;
    // Xlib's own farewell never comes: it is ours to say. The loss met in the window's events
    // or in its dialog's helper ends the run as said, not at once, and no dialog failed.
    EXPECT_EQ(output.find("XIO:"), std::string::npos) << output;
    EXPECT_EQ(output.find("the program ends at once"), std::string::npos) << output;
    EXPECT_EQ(output.find("cannot show dialogs"), std::string::npos) << output;
    // The about box, with nobody to show it to, goes to stderr, and the report is written.
    EXPECT_NE(output.find("Nubilo ver"), std::string::npos) << output;
    EXPECT_NE(dir.Read("RunInfo.txt").find("Width      : "), std::string::npos) << output;
    // A spinning end burns a whole core until it is killed, 10 s later; a sound one ends at
    // the next pass (clock ticks, 100 a second).
    EXPECT_LT(std::stol(dir.Read("cpu.txt")), 100) << output;
}

INSTANTIATE_TEST_SUITE_P(Moments, DisplayLoss, testing::ValuesIn(kCases));

}  // namespace
