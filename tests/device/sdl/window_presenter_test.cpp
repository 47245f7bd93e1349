// What the window's surface holds after frame upon frame that each change a little: exactly the
// last frame, widened and zoomed, on black, whichever stores the window's size calls for. Only
// the parts that changed are drawn, so a change missed in one frame would stay on the surface.
#include "device/sdl/window_presenter.h"
#include "platform/device_backend.h"
#include "platform/rgb565.h"

#include <gtest/gtest.h>

#include <SDL.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <cstdlib>
#include <random>
#include <string>
#include <vector>

namespace {

using nubilo::device::PresentPath;
using nubilo::device::WindowPresenter;

struct Case {
    int width, height, zoom;  // the display, and the window at that zoom with a border of 5
};

class Presenter : public testing::TestWithParam<Case> {
protected:
    void SetUp() override
    {
        setenv("SDL_VIDEODRIVER", "offscreen", 1);
        ASSERT_EQ(SDL_InitSubSystem(SDL_INIT_VIDEO), 0) << SDL_GetError();
        unsetenv("SDL_VIDEODRIVER");
    }
    void TearDown() override
    {
        SDL_QuitSubSystem(SDL_INIT_VIDEO);
        nubilo::platform::ConfigureDisplay(nubilo::platform::kDefaultDisplay);
    }
};

TEST_P(Presenter, TheSurfaceHoldsExactlyTheLastFrameAfterPartialUpdates)
{
    const Case c = GetParam();
    const int pitch = c.width * 2 + 8;  // rows a little apart, as a frame buffer's may be
    GXDisplayProperties props = nubilo::platform::kDefaultDisplay;
    props.cxWidth = static_cast<std::uint32_t>(c.width);
    props.cyHeight = static_cast<std::uint32_t>(c.height);
    props.cbyPitch = pitch;
    nubilo::platform::ConfigureDisplay(props);
    const int windowWidth = c.width * c.zoom + 10;
    const int windowHeight = c.height * c.zoom + 10;
    SDL_Window* window = SDL_CreateWindow("presenter", 0, 0, windowWidth, windowHeight, SDL_WINDOW_HIDDEN);
    ASSERT_NE(window, nullptr) << SDL_GetError();
    {
        WindowPresenter presenter(PresentPath::Surface, 8, false);
        std::string error;
        ASSERT_TRUE(presenter.Attach(window, error)) << error;
        ASSERT_EQ(presenter.Layout().zoom, c.zoom);

        std::vector<std::uint16_t> frame(static_cast<std::size_t>(pitch / 2) * c.height, 0);
        std::mt19937 random(7);
        const auto at = [&](int x, int y) -> std::uint16_t& { return frame[static_cast<std::size_t>(y) * (pitch / 2) + x]; };
        for (int step = 0; step < 40; ++step) {
            // Scattered pixels, a short run and now and then a block: changes that start and end
            // at every column, beside tiles that keep their pixels.
            for (int n = 0; n < 60; ++n) at(random() % c.width, random() % c.height) = static_cast<std::uint16_t>(random());
            const int y = random() % c.height;
            const int x = random() % c.width;
            for (int i = x; i < std::min(x + 37, c.width); ++i) at(i, y) = static_cast<std::uint16_t>(random());
            if (step % 9 == 4) {
                const int bx = random() % c.width;
                const int by = random() % c.height;
                for (int j = by; j < std::min(by + 20, c.height); ++j)
                    for (int i = bx; i < std::min(bx + 50, c.width); ++i) at(i, j) = step % 2 ? 0 : 0xFFFF;
            }
            presenter.Present(reinterpret_cast<const std::uint8_t*>(frame.data()), pitch);
        }

        SDL_Surface* surface = SDL_GetWindowSurface(window);
        ASSERT_NE(surface, nullptr);
        ASSERT_EQ(surface->format->BytesPerPixel, 4);
        const int left = (windowWidth - c.width * c.zoom) / 2;
        const int top = (windowHeight - c.height * c.zoom) / 2;
        int wrong = 0;
        for (int wy = 0; wy < windowHeight && wrong < 5; ++wy)
            for (int wx = 0; wx < windowWidth && wrong < 5; ++wx) {
                std::uint32_t pixel = 0;
                std::memcpy(&pixel, static_cast<const std::uint8_t*>(surface->pixels) + wy * surface->pitch + wx * 4, 4);
                Uint8 r = 0, g = 0, b = 0;
                SDL_GetRGB(pixel, surface->format, &r, &g, &b);
                const int dx = (wx - left) / c.zoom;
                const int dy = (wy - top) / c.zoom;
                const bool inside = wx >= left && wy >= top && dx < c.width && dy < c.height;
                const nubilo::platform::Rgb888 want =
                    inside ? nubilo::platform::WidenRgb565(at(dx, dy)) : nubilo::platform::Rgb888{0, 0, 0};
                if (r != want.r || g != want.g || b != want.b) {
                    ++wrong;
                    ADD_FAILURE() << "window pixel " << wx << "," << wy << " is " << int{r} << "," << int{g} << ","
                                  << int{b} << ", not " << int{want.r} << "," << int{want.g} << "," << int{want.b};
                }
            }
    }
    SDL_DestroyWindow(window);
}

// A window below the size whose stores go past the caches, at zoom 3, and two above it; widths
// that end in part of a tile.
INSTANTIATE_TEST_SUITE_P(Sizes, Presenter,
                         testing::Values(Case{150, 200, 3}, Case{1910, 1075, 1}, Case{970, 540, 2}),
                         [](const testing::TestParamInfo<Case>& info) {
                             return std::to_string(info.param.width) + "x" + std::to_string(info.param.height) + "zoom" +
                                    std::to_string(info.param.zoom);
                         });

}  // namespace
