// Started from the menu, the window opens as the last such run left it: its place and size, and
// full screen when it ended so, unless --window says otherwise.
#include "program_run.h"
#include "tests/support/scratch_dir.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

namespace {

TEST(WindowMemory, AStartFromTheMenuOpensTheWindowAsTheLastOneLeftIt)
{
    nubilo::test::ScratchDir dir;
    const std::string command = std::string("bash '") + NUBILO_APP_TEST_DIR + "/window_memory.sh' '" +
                                NUBILO_EXECUTABLE + "' '" + dir.Path().string() + "'";
    const int status = std::system(command.c_str());
    if (WIFEXITED(status) && WEXITSTATUS(status) == 77) GTEST_SKIP() << "no virtual X server (Xvfb) installed";
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0)
        << dir.Read("output-1.txt") << dir.Read("output-2.txt") << dir.Read("geometry.txt");

    // 1 opens centred at zoom 2 on the 1024x768 screen; 2 where 1 was moved, at its size, then
    // full screen; 3 in full screen; 4 (--window) where 1 left it.
    EXPECT_EQ(dir.Read("geometry.txt"),
              "272 64 480 640 \n50 60 300 400 \n0 0 1024 768 \n0 0 1024 768 \n50 60 300 400 \n");
    EXPECT_NE(dir.Read("state-1.txt").find("\ndisplay 240 320\nwindow 50 60 300 400\nfullscreen 0\n"), std::string::npos)
        << dir.Read("state-1.txt");
    // Full screen keeps the place it left.
    EXPECT_NE(dir.Read("state-2.txt").find("\nwindow 50 60 300 400\nfullscreen 1\n"), std::string::npos)
        << dir.Read("state-2.txt");
    EXPECT_NE(dir.Read("state-4.txt").find("\nwindow 50 60 300 400\nfullscreen 0\n"), std::string::npos)
        << dir.Read("state-4.txt");
    for (const char* output : {"output-1.txt", "output-2.txt", "output-3.txt", "output-4.txt"})
        EXPECT_EQ(dir.Read(output).find("window.txt"), std::string::npos) << dir.Read(output);
}

}  // namespace
