// The program in a real window on a virtual X server, driven by mouse and keys.
#include "program_run.h"

#include <gtest/gtest.h>
#include <png.h>

#include <cstdlib>
#include <string>
#include <vector>

namespace {

// Decodes a PNG into 8-bit RGB; false when it is not one.
bool DecodePng(const std::string& path, int& width, int& height, std::vector<unsigned char>& rgb)
{
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_file(&image, path.c_str())) return false;
    image.format = PNG_FORMAT_RGB;
    rgb.resize(PNG_IMAGE_SIZE(image));
    if (!png_image_finish_read(&image, nullptr, rgb.data(), 0, nullptr)) return false;
    width = static_cast<int>(image.width);
    height = static_cast<int>(image.height);
    return true;
}

TEST(WindowDevice, RunsDrawsAndQuitsUnderAVirtualDisplay)
{
    nubilo::test::ScratchDir dir;
    const std::string command = std::string("bash '") + NUBILO_APP_TEST_DIR + "/window_smoke.sh' '" +
                                NUBILO_EXECUTABLE + "' '" + dir.Path().string() + "'";
    const int status = std::system(command.c_str());
    if (WIFEXITED(status) && WEXITSTATUS(status) == 77) GTEST_SKIP() << "no virtual X server here";
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << dir.Read("output.txt");

    const std::string report = dir.Read("RunInfo.txt");
    EXPECT_NE(report.find("Width      : 240\r\n"), std::string::npos) << report;
    EXPECT_EQ(report.find("Num Frames : 0\r\n"), std::string::npos) << report;

    int width = 0;
    int height = 0;
    std::vector<unsigned char> rgb;
    ASSERT_TRUE(DecodePng((dir / "shot.png").string(), width, height, rgb)) << dir.Read("output.txt");
    EXPECT_EQ(width, 240);
    EXPECT_EQ(height, 320);
    // The pen's heat and the falling particles leave bright pixels away from the exit button.
    std::size_t lit = 0;
    for (int y = 16; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            const unsigned char* p = &rgb[(static_cast<std::size_t>(y) * width + x) * 3];
            if (p[0] + p[1] + p[2] > 0) ++lit;
        }
    EXPECT_GT(lit, 100u);
}

}  // namespace
