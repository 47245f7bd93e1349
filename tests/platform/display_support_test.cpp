/*
 * Covers two separate questions: whether a display's properties describe a layout that can be
 * driven, and when the device hands out its frame buffer. The first test only passes property
 * records to IsDisplaySupported and opens nothing. The second walks one small display through
 * configure, open, draw, suspend, resume and close.
 */
#include "platform/display_device.h"
#include "platform/display_support.h"

#include <gtest/gtest.h>

namespace {

struct SupportCase {
    const char* label;
    GXDisplayProperties props;
    bool supported;
};

TEST(DisplaySupport, OnlyPackedRgb565IsDriven)
{
    // A supported display has the 565 flag, 2 bytes per pixel and a row pitch of exactly width *
    // 2: 240 pixels need 480, so 512 fails. The pixel depth alone is not enough, as the last case
    // shows.
    const SupportCase cases[] = {
        {"rgb565 240x320", {240, 320, 2, 480, 16, kfDirect | kfDirect565}, true},
        {"rgb565 flag alone", {240, 320, 2, 480, 16, kfDirect565}, true},
        {"other flags do not count", {240, 320, 2, 480, 16, kfDirect565 | kfLandscape | kfDirectInverted}, true},
        {"1x1", {1, 1, 2, 2, 16, kfDirect565}, true},
        {"rgb555", {240, 320, 2, 480, 16, kfDirect | kfDirect555}, false},
        {"rgb888", {240, 320, 3, 720, 24, kfDirect | kfDirect888}, false},
        {"palette", {240, 320, 1, 240, 8, kfPalette}, false},
        {"row gap", {240, 320, 2, 512, 16, kfDirect565}, false},
        {"rotated pitches", {240, 320, 640, -2, 16, kfDirect565 | kfLandscape}, false},
        {"16 bpp without 565 flag", {240, 320, 2, 480, 16, kfDirect}, false},
    };
    for (const auto& c : cases) EXPECT_EQ(IsDisplaySupported(c.props), c.supported) << c.label;
}

TEST(DisplayDevice, BeginDrawNeedsAnOpenResumedDisplay)
{
    nubilo::platform::ConfigureDisplay({4, 3, 2, 8, 16, kfDirect565});
    EXPECT_EQ(GXBeginDraw(), nullptr);
    // With no frame begun, GXEndDraw returns 0; after a successful GXBeginDraw it returns 1.
    EXPECT_EQ(GXEndDraw(), 0);
    ASSERT_NE(GXOpenDisplay(nullptr, GX_FULLSCREEN), 0);
    void* fb = GXBeginDraw();
    ASSERT_NE(fb, nullptr);
    EXPECT_EQ(fb, nubilo::platform::FrameBufferBytes().data());
    // Three rows of 8 bytes.
    EXPECT_EQ(nubilo::platform::FrameBufferBytes().size(), 24u);
    EXPECT_EQ(GXEndDraw(), 1);
    GXSuspend();
    EXPECT_EQ(GXBeginDraw(), nullptr);
    GXResume();
    EXPECT_NE(GXBeginDraw(), nullptr);
    // Ends the frame begun after GXResume, so that the display is not closed in the middle of a
    // frame.
    GXEndDraw();
    GXCloseDisplay();
}

}  // namespace
