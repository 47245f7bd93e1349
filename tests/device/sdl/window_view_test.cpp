// The window's view of the display: zoom and place in any window size, and the frame drawn at
// that place and zoom, where the pen finds it.
#include "device/sdl/window_view.h"
#include "platform/pen_input.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

namespace {

using nubilo::device::FitView;
using nubilo::device::FrameScaler;
using nubilo::device::PixelTarget;
using nubilo::device::ViewLayout;

// The display pixel under window point (x, y), as the pen finds it; false on the border.
bool WindowToDisplay(const ViewLayout& view, int x, int y, int& dx, int& dy)
{
    const auto point = nubilo::platform::ViewToDisplay(nubilo::platform::PenView{view.x, view.y, view.zoom}, x, y);
    dx = static_cast<int>(point.x);
    dy = static_cast<int>(point.y);
    return nubilo::platform::IsOnDisplay(point, static_cast<std::uint32_t>(view.width), static_cast<std::uint32_t>(view.height));
}

// The expected zoom is the smaller of the two whole quotients, held between 1 and maxZoom, and the
// place is half of what is left over. For 240x320 in 1920x1080 the quotients are 8 and 3, so zoom
// 3 gives 720x960 at ((1920 - 720) / 2, (1080 - 960) / 2) = (600, 60).
TEST(WindowView, LargestWholeZoomThatFitsCentred)
{
    struct Case {
        int dw, dh, aw, ah, maxZoom;
        int zoom, x, y;
    };
    // An odd shortfall rounds down, not toward zero: 319 - 320 = -1 must give y = -1 and 201 - 300
    // = -99 must give -50, where plain integer division would give 0 and -49.
    const Case cases[] = {
        {240, 320, 720, 960, 16, 3, 0, 0},      // the window as opened at zoom 3
        {240, 320, 1920, 1080, 16, 3, 600, 60},  // full screen on a 1080p desktop
        {240, 320, 500, 700, 16, 2, 10, 30},     // a resized window
        {240, 320, 241, 319, 16, 1, 0, -1},      // too small even at zoom 1: centred, cut
        {300, 300, 200, 201, 16, 1, -50, -50},
        {640, 360, 1920, 1080, 16, 3, 0, 0},     // NUBILO_SCREEN=desktop/3 fills the monitor
        {10, 10, 1000, 1000, 16, 16, 420, 420},  // the zoom limit
    };
    for (const auto& c : cases) {
        const ViewLayout v = FitView(c.dw, c.dh, c.aw, c.ah, c.maxZoom);
        EXPECT_EQ(v.zoom, c.zoom) << c.dw << "x" << c.dh << " in " << c.aw << "x" << c.ah;
        EXPECT_EQ(v.x, c.x) << c.dw << "x" << c.dh << " in " << c.aw << "x" << c.ah;
        EXPECT_EQ(v.y, c.y) << c.dw << "x" << c.dh << " in " << c.aw << "x" << c.ah;
    }
}

// A 3x2 display of distinct colours, drawn into a target and read back pixel by pixel.
constexpr std::uint16_t kFrame[2][3] = {{0xF800, 0x07E0, 0x001F}, {0xFFFF, 0x0000, 0x8410}};

// Each channel x 255 / its maximum, rounded down: 0x8410 is grey 131, 129, 131.
std::uint32_t Widened(std::uint16_t p)
{
    // The result is 0x00RRGGBB, so 0x8410 becomes 0x00838183. Comparing whole words also requires
    // the top byte to be zero.
    const std::uint32_t r = (p >> 11) & 0x1F, g = (p >> 5) & 0x3F, b = p & 0x1F;
    return ((r * 255 / 31) << 16) | ((g * 255 / 63) << 8) | (b * 255 / 31);
}

TEST(WindowView, FrameDrawnAtItsPlaceAndZoomOnBlack)
{
    struct Case {
        int tw, th;
        int bytes;
    };
    // 10x6 fits zoom 3 with column 9 left as border. 2x1 is smaller than the display: the place is
    // (-1, -1), so only display pixels (1, 1) and (2, 1) show. 5x3 stays at zoom 1 at (1, 0), with
    // border on the left, right and bottom.
    for (const Case c : {Case{10, 6, 4}, Case{10, 6, 2}, Case{2, 1, 4}, Case{5, 3, 2}}) {
        SCOPED_TRACE(std::to_string(c.tw) + "x" + std::to_string(c.th) + " " + std::to_string(c.bytes));
        FrameScaler scaler;
        const ViewLayout view = FitView(3, 2, c.tw, c.th, 16);
        scaler.SetLayout(view);
        // A border pixel that neither Clear nor Draw writes would still read 0x5A bytes and not
        // black.
        std::vector<std::uint8_t> pixels(static_cast<std::size_t>(c.tw * c.th * c.bytes + 8), 0x5A);
        PixelTarget target;
        target.pixels = pixels.data();
        target.pitch = c.tw * c.bytes + 4;  // rows with padding, which stays untouched
        target.width = c.tw;
        target.height = c.th;
        target.bytesPerPixel = c.bytes;
        pixels.resize(static_cast<std::size_t>(target.pitch * c.th), 0x5A);
        // The resize may have moved the storage, so the pointer is taken again.
        target.pixels = pixels.data();
        FrameScaler::Clear(target);
        scaler.Draw(&kFrame[0][0], 6, target);
        for (int y = 0; y < c.th; ++y) {
            for (int x = 0; x < c.tw; ++x) {
                int dx = 0, dy = 0;
                // The pen mapping picks the expected pixel, which ties the two together: what is
                // drawn at a place must be the display pixel the pen would hit there.
                const bool on = WindowToDisplay(view, x, y, dx, dy);
                const std::uint8_t* p = pixels.data() + y * target.pitch + x * c.bytes;
                if (c.bytes == 4) {
                    std::uint32_t got = 0;
                    std::memcpy(&got, p, 4);
                    EXPECT_EQ(got, on ? Widened(kFrame[dy][dx]) : 0u) << x << "," << y;
                } else {
                    std::uint16_t got = 0;
                    std::memcpy(&got, p, 2);
                    // A two-byte target receives the 565 value unchanged; only four-byte targets
                    // are widened.
                    EXPECT_EQ(got, on ? kFrame[dy][dx] : 0u) << x << "," << y;
                }
            }
            EXPECT_EQ(pixels[static_cast<std::size_t>(y * target.pitch + c.tw * c.bytes)], 0x5A) << "padding";
        }
    }
}

// Wider rows take the four-at-a-time path of each common zoom, whole or a part only.
TEST(WindowView, WideRowsAtEachZoomWholeAndInPart)
{
    // Nine pixels are two groups of four and one left over, and the seven of the partial case are
    // one group and three, so the remainder after the groups is exercised as well.
    constexpr int kWidth = 9;
    constexpr int kHeight = 2;
    // The values all differ, the largest being 0x1234 * 9 + 0x0F0F = 0xB2E3, so a pixel taken from
    // the wrong column or row shows up.
    std::uint16_t frame[kHeight][kWidth];
    for (int y = 0; y < kHeight; ++y)
        for (int x = 0; x < kWidth; ++x) frame[y][x] = static_cast<std::uint16_t>(0x1234 * (x + 1) + 0x0F0F * y);
    for (const int zoom : {2, 3, 4, 5}) {
        for (const bool part : {false, true}) {
            SCOPED_TRACE("zoom " + std::to_string(zoom) + (part ? " part" : " whole"));
            FrameScaler scaler;
            // The window is an exact multiple of the display, which puts the view at (0, 0); the x
            // / zoom and y / zoom below rely on that.
            const ViewLayout view = FitView(kWidth, kHeight, kWidth * zoom, kHeight * zoom, 16);
            ASSERT_EQ(view.zoom, zoom);
            scaler.SetLayout(view);
            PixelTarget target;
            // There is no Clear here: the zeros must survive outside the drawn part, so DrawPart
            // may not write beyond it.
            std::vector<std::uint32_t> pixels(static_cast<std::size_t>(kWidth * zoom * kHeight * zoom), 0);
            target.pixels = pixels.data();
            target.pitch = kWidth * zoom * 4;
            target.width = kWidth * zoom;
            target.height = kHeight * zoom;
            // The part is given in display pixels: columns 1 to 7 of row 1, which at zoom 2 are
            // target columns 2 to 15 of rows 2 and 3.
            const nubilo::device::FrameRect drawn = part ? nubilo::device::FrameRect{1, 1, 7, 1}
                                                         : nubilo::device::FrameRect{0, 0, kWidth, kHeight};
            scaler.DrawPart(&frame[0][0], kWidth * 2, target, drawn);
            for (int y = 0; y < target.height; ++y)
                for (int x = 0; x < target.width; ++x) {
                    const int sx = x / zoom;
                    const int sy = y / zoom;
                    const bool inside = sx >= drawn.x && sx < drawn.x + drawn.width && sy >= drawn.y && sy < drawn.y + drawn.height;
                    EXPECT_EQ(pixels[static_cast<std::size_t>(y * target.width + x)], inside ? Widened(frame[sy][sx]) : 0u)
                        << x << "," << y;
                }
        }
    }
}

// Every RGB565 value, widened eight at a time where the channels sit as in XRGB8888 and one at a
// time elsewhere: a row of all of them drawn from each start column (the window's row is then at
// each alignment), at zoom 1 to 4, with an alpha mask and in another channel order, as a
// rectangle and as the row's part a window draws for each row's changes, with ordinary stores and
// past the caches (which may draw more of the row: what the window shows there already).
TEST(WindowView, EveryColourWidenedAlikeAtEveryAlignmentAndChannelOrder)
{
    constexpr int kWidth = 65536 / 64 + 3;  // 64 rows hold every value; three more wrap round
    constexpr int kHeight = 64;
    std::vector<std::uint16_t> frame(static_cast<std::size_t>(kWidth) * kHeight);
    for (std::size_t i = 0; i < frame.size(); ++i) frame[i] = static_cast<std::uint16_t>(i * 0x9E37u);
    struct Order {
        int r, g, b;
        std::uint32_t alpha;
    };
    for (const Order order : {Order{16, 8, 0, 0}, Order{16, 8, 0, 0xFF000000u}, Order{0, 8, 16, 0xFF000000u}}) {
        for (const int zoom : {1, 2, 3, 4}) {
            for (int variant = 0; variant < 16; ++variant) {
                const int start = variant / 2 % 4;
                const bool rowPart = variant % 2 == 1;
                const bool streamed = variant >= 8;
                SCOPED_TRACE("shifts " + std::to_string(order.r) + "/" + std::to_string(order.b) + ", zoom " +
                             std::to_string(zoom) + ", from column " + std::to_string(start) +
                             (rowPart ? ", as a row's part" : ", as a rectangle") + (streamed ? ", streamed" : ""));
                FrameScaler scaler;
                const ViewLayout view = FitView(kWidth, 1, kWidth * zoom, zoom, 16);
                ASSERT_EQ(view.zoom, zoom);
                scaler.SetLayout(view);
                std::vector<std::uint32_t> pixels(static_cast<std::size_t>(kWidth * zoom * zoom), 0);
                PixelTarget target;
                target.pixels = pixels.data();
                target.pitch = kWidth * zoom * 4;
                target.width = kWidth * zoom;
                target.height = zoom;
                target.redShift = order.r;
                target.greenShift = order.g;
                target.blueShift = order.b;
                target.alphaMask = order.alpha;
                target.streamed = streamed;
                for (int row = 0; row < kHeight; ++row) {
                    const std::uint16_t* line = &frame[static_cast<std::size_t>(row) * kWidth];
                    const nubilo::device::FrameRect part{start, 0, kWidth - start, 1};
                    if (rowPart)
                        scaler.DrawRowPart(line, kWidth * 2, target, part);
                    else
                        scaler.DrawPart(line, kWidth * 2, target, part);
                    FrameScaler::FinishDrawing();
                    if (!streamed && row == 0) {
                        for (int x = 0; x < start * zoom; ++x) ASSERT_EQ(pixels[static_cast<std::size_t>(x)], 0u) << x;
                    }
                    for (int x = start * zoom; x < kWidth * zoom; ++x) {
                        const std::uint16_t p = line[x / zoom];
                        const std::uint32_t w = Widened(p);
                        const std::uint32_t want = (((w >> 16) & 0xFF) << order.r) | (((w >> 8) & 0xFF) << order.g) |
                                                   ((w & 0xFF) << order.b) | order.alpha;
                        for (int y = 0; y < zoom; ++y)
                            ASSERT_EQ(pixels[static_cast<std::size_t>(y * kWidth * zoom + x)], want)
                                << "pixel " << p << " at " << x << "," << y;
                    }
                }
            }
        }
    }
}

}  // namespace
