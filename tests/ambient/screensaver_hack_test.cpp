// The program as an XScreenSaver hack, whole program, on a private virtual X server: in the
// window XSCREENSAVER_WINDOW names, in another program's window by --window-id and on the root,
// beside an open Nubilo and each other; each ends within 0.5 s of SIGTERM, or by itself once its
// window goes, and writes nothing.
// Bounded in time; what it starts it ends by process id (screensaver_hack.sh).
#include "tests/support/scratch_dir.h"
#include "tests/support/xwd_reader.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <map>
#include <sstream>
#include <string>

namespace {

using nubilo::test::RgbImage;
using nubilo::test::ScratchDir;

// Pixels of the rectangle [x0, x1) x [y0, y1) that are not black.
int LitPixels(const RgbImage& image, int x0, int y0, int x1, int y1)
{
    int lit = 0;
    for (int y = y0; y < y1 && y < image.height; ++y)
        for (int x = x0; x < x1 && x < image.width; ++x) {
            const unsigned char* p = image.At(x, y);
            if (p[0] + p[1] + p[2] > 0) ++lit;
        }
    return lit;
}

RgbImage Picture(const ScratchDir& dir, const char* name)
{
    RgbImage image;
    EXPECT_TRUE(nubilo::test::ReadXwd((dir / name).string(), image)) << name;
    return image;
}

TEST(ScreenSaverHack, DrawsWhereItIsToldBesideOthersAndEndsAtOnceOnSigterm)
{
    ScratchDir dir;
    const std::string command = std::string("timeout 120 bash '") + NUBILO_AMBIENT_TEST_DIR + "/screensaver_hack.sh' '" +
                                NUBILO_EXECUTABLE + "' '" + dir.Path().string() + "'";
    const int status = std::system(command.c_str());
    if (WIFEXITED(status) && WEXITSTATUS(status) == 77) GTEST_SKIP() << "no virtual X server (Xvfb) installed";
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << dir.Read("saver.txt") << dir.Read("root.txt");
    std::map<std::string, std::string> result;
    std::istringstream lines(dir.Read("result.txt"));
    for (std::string line; std::getline(lines, line);) {
        const std::size_t space = line.find(' ');
        if (space != std::string::npos) result[line.substr(0, space)] = line.substr(space + 1);
    }

    // No one-instance rule: an open Nubilo and two hacks at once, then one on the root.
    for (const char* key : {"desktop_alive", "saver_alive", "preview_alive", "root_alive"})
        EXPECT_EQ(result[key], "yes") << key << "\n" << dir.Read("saver.txt") << dir.Read("preview.txt");
    for (const char* key : {"saver_end", "root_end"}) EXPECT_EQ(result[key], "term") << key;
    EXPECT_EQ(result["preview_end"], "self") << "the hack outlived its window";
    EXPECT_EQ(result["files"], "0") << dir.Read("files.txt");

    // The windows were black on black; the hacks' pictures fill them (the pen path and the
    // particles light pixels all over), and the grown window's new part too.
    const RgbImage saver = Picture(dir, "saver.xwd");
    const RgbImage preview = Picture(dir, "preview.xwd");
    const RgbImage grown = Picture(dir, "saver-grown.xwd");
    EXPECT_GT(LitPixels(saver, 0, 0, 160, 200), 50);
    EXPECT_GT(LitPixels(saver, 160, 0, 320, 200), 50);
    EXPECT_GT(LitPixels(preview, 0, 0, 200, 150), 50);
    ASSERT_EQ(grown.width, 400);
    EXPECT_GT(LitPixels(grown, 0, 200, 400, 300) + LitPixels(grown, 320, 0, 400, 200), 50);

    // The root, black at the start: lit well away from the other windows (at the top left).
    const RgbImage root = Picture(dir, "root.xwd");
    ASSERT_EQ(root.width, 1024);
    EXPECT_GT(LitPixels(root, 512, 0, 1024, 384), 50);
    EXPECT_GT(LitPixels(root, 512, 384, 1024, 768), 50);
}

}  // namespace
