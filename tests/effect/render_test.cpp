/*
 * Renders known heat fields and compares the frame buffer, read back with FramePixels, against
 * ExpectedFrame or single pixels worked out by hand. A test first fills the current field, then
 * calls Render, which builds the colour image and puts it on screen with the exit button over its
 * top-right corner. The last test has the display refuse the frame buffer and checks what Render
 * may still change.
 */
#include "effect_fixture.h"
#include "tests/support/reference_kernels.h"

#include <algorithm>
#include <vector>

namespace reference = nubilo::test::reference;

namespace {

using RenderTest = EffectTest;

// The values run from 0 to 4399, so some exceed 4096 and reach the palette's last entry. The steps
// used share no factor with 4400, so on the full grid of 242 x 322 cells every one of these heats
// occurs.
void FillField(Fixed12 step)
{
    Fixed12* field = EffectTest::Current();
    for (std::uint32_t i = 0; i < gHeatEffect.mCellCount; ++i) field[i] = static_cast<Fixed12>((i * step) % 4400);
}

TEST_F(RenderTest, FieldThroughThePaletteWithTheButtonTopRight)
{
    FillField(37);
    EXPECT_EQ(gHeatEffect.Render(), 1);
    const std::vector<RGB565> frame = FramePixels();
    EXPECT_EQ(frame, ExpectedFrame());

    const int w = 240;
    EXPECT_EQ(frame[w - 16], 0x00FF) << "button's top-left pixel";
    EXPECT_EQ(frame[15 * w + w - 1], 0x00FF) << "its bottom-right pixel";
    EXPECT_EQ(frame[1 * w + w - 12], 0) << "black inside the box is drawn too";
    // The field has a border one cell wide that is not shown, so pixel (x, y) shows cell (x + 1, y
    // + 1): pixel 223 of row 0 comes from column 224 of row 1.
    EXPECT_EQ(frame[w - 17], gHeatEffect.ColourForHeight(Cell(Current(), w - 16, 1))) << "left of the button";
}

TEST_F(RenderTest, ButtonIsClippedOnSmallDisplays)
{
    // Sizes on both sides of the button's 16 x 16: 3 x 40 cuts only columns, 17 x 3 only rows, 1 x
    // 1 leaves a single pixel, and 16 x 16 is covered exactly.
    const struct {
        std::uint32_t width, height;
    } sizes[] = {{1, 1}, {15, 15}, {5, 17}, {16, 16}, {17, 3}, {3, 40}};
    for (const auto& s : sizes) {
        UseDisplay(s.width, s.height);
        std::fill(Current(), Current() + gHeatEffect.mCellCount, 4096);  // entry 127, not black
        EXPECT_EQ(gHeatEffect.Render(), 1);
        EXPECT_EQ(FramePixels(), ExpectedFrame()) << s.width << "x" << s.height;
    }
}

TEST_F(RenderTest, RefusedFrameBufferWritesOnlyTheImage)
{
    FillField(101);
    gHeatEffect.Render();  // a first frame on screen
    nubilo::platform::SetBeginDrawRefused(true);
    // A different pattern from the one on screen, so that a frame drawn despite the refusal would
    // differ from frameBefore.
    FillField(53);
    const std::vector<RGB565> frameBefore = FramePixels();
    const std::vector<Fixed12> heat0(gHeatEffect.mHeat[0], gHeatEffect.mHeat[0] + gHeatEffect.mCellCount);
    const std::vector<Fixed12> heat1(gHeatEffect.mHeat[1], gHeatEffect.mHeat[1] + gHeatEffect.mCellCount);
    const std::vector<RGB565> palette(gHeatEffect.mPalette, gHeatEffect.mPalette + 256);
    const std::vector<RGB565> button(gHeatEffect.mExitButtonImage, gHeatEffect.mExitButtonImage + 256);
    const auto presented = nubilo::platform::PresentedFrameCount();

    EXPECT_EQ(gHeatEffect.Render(), 0) << "GXEndDraw's result";

    EXPECT_EQ(FramePixels(), frameBefore);
    EXPECT_TRUE(std::equal(heat0.begin(), heat0.end(), gHeatEffect.mHeat[0]));
    EXPECT_TRUE(std::equal(heat1.begin(), heat1.end(), gHeatEffect.mHeat[1]));
    EXPECT_TRUE(std::equal(palette.begin(), palette.end(), gHeatEffect.mPalette));
    EXPECT_TRUE(std::equal(button.begin(), button.end(), gHeatEffect.mExitButtonImage));
    EXPECT_EQ(nubilo::platform::PresentedFrameCount(), presented);
    std::vector<RGB565> image(240 * 320);
    // The null frame makes the reference fill only the image. It contains no button, so equality
    // also shows that the button is not drawn into mColourImage.
    reference::MapHeatToColour(gHeatEffect, Current(), image.data(), nullptr);
    EXPECT_TRUE(std::equal(image.begin(), image.end(), gHeatEffect.mColourImage)) << "the image is still built";
}

}  // namespace
