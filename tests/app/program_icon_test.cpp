// The program's icon group as LoadIconW serves it: two real 16-colour pictures drawn from the
// effect's look.
#include "app/program_resources.h"
#include "platform/resources.h"
#include "platform/win_api.h"

#include <gtest/gtest.h>

#include <set>

namespace {

using nubilo::platform::IconImage;

std::uint32_t Pixel(const IconImage& image, int x, int y)
{
    return image.palette[image.indices[static_cast<std::size_t>(y) * image.width + x]];
}

TEST(ProgramIcon, TwoSixteenColourImagesOfRingsAndTheExitX)
{
    nubilo::app::RegisterProgramResources();
    const auto* icon = nubilo::platform::RegisteredIcon(LoadIconW(GetModuleHandleW(nullptr), MAKEINTRESOURCEW(IDI_APP_ICON)));
    ASSERT_NE(icon, nullptr);
    ASSERT_EQ(icon->count, 2u);
    const int sizes[] = {32, 16};
    for (std::size_t i = 0; i < 2; ++i) {
        const IconImage& image = icon->images[i];
        SCOPED_TRACE(image.width);
        ASSERT_EQ(image.width, sizes[i]);
        ASSERT_EQ(image.height, sizes[i]);
        ASSERT_LE(image.colours, 16);
        std::set<std::uint32_t> used;
        for (int k = 0; k < image.width * image.height; ++k) {
            ASSERT_LT(image.indices[k], image.colours);
            used.insert(image.palette[image.indices[k]]);
        }
        // A picture, not a flat bitmap: several bands of the palette.
        EXPECT_GE(used.size(), 6u);
        // The exit button's box in the top-right corner, in its default colour (RGB565 0x00FF
        // widened), black inside the box; the palette's yellow bands elsewhere.
        const int w = image.width;
        EXPECT_EQ(Pixel(image, w - 1, 0), 0x001CFFu);
        EXPECT_EQ(Pixel(image, w - 1, 3), 0x001CFFu);
        EXPECT_EQ(Pixel(image, w - 4, 0), 0x001CFFu);
        EXPECT_EQ(Pixel(image, w - 2, 4), 0u) << "inside the box";
        bool yellow = false;
        for (int y = image.height / 2; y < image.height; ++y) {
            const std::uint32_t p = Pixel(image, image.width / 3, y);
            if ((p >> 16) > 0x80 && ((p >> 8) & 0xFF) > 0x80 && (p & 0xFF) == 0) yellow = true;
        }
        EXPECT_TRUE(yellow);
    }
}

// Beside the two images, the window gets the desktop's largest picture in full colour, its
// corners rounded off into transparency as the installed icons have them.
TEST(ProgramIcon, TheWindowsPictureIs256PixelsWithTransparentCorners)
{
    nubilo::app::RegisterProgramResources();
    const auto* icon = nubilo::platform::RegisteredIcon(LoadIconW(GetModuleHandleW(nullptr), MAKEINTRESOURCEW(IDI_APP_ICON)));
    ASSERT_NE(icon, nullptr);
    ASSERT_EQ(icon->pictureCount, 1u);
    const auto& picture = icon->pictures[0];
    ASSERT_EQ(picture.width, 256);
    ASSERT_EQ(picture.height, 256);
    const auto at = [&](int x, int y) { return picture.pixels[static_cast<std::size_t>(y) * 256 + x]; };
    EXPECT_EQ(at(0, 0) >> 24, 0u);
    EXPECT_EQ(at(255, 255) >> 24, 0u);
    EXPECT_EQ(at(128, 200) >> 24, 0xFFu);
    EXPECT_EQ(at(200, 2), 0xFF001CFFu) << "the exit X's box";
}

}  // namespace
