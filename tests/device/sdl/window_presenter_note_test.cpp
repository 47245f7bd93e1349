// The presenter's note over the picture, on SDL's offscreen driver (the window's pixels in
// memory), through the window surface and through SDL's software renderer: drawn over the
// frame, kept over frames that change under it, and gone, the frame shown whole, once hidden
// though the frame itself stayed the same.
#include "device/sdl/screen_note.h"
#include "device/sdl/window_presenter.h"
#include "platform/device_backend.h"
#include "platform/rgb565.h"

#include <gtest/gtest.h>

#include <SDL.h>

#include <cstdlib>
#include <cstring>
#include <vector>

namespace {

using nubilo::device::kNoteBoxColour;
using nubilo::device::kNoteTextColour;
using nubilo::device::PresentPath;
using nubilo::device::WindowPresenter;

constexpr int kWidth = 240;
constexpr int kHeight = 320;
constexpr int kWindowWidth = 600;  // zoom 2, the picture at (60, 30)
constexpr int kWindowHeight = 700;

struct Rgb {
    std::uint8_t r, g, b;
    bool operator==(const Rgb&) const = default;
};

class PresenterNote : public ::testing::TestWithParam<PresentPath> {
protected:
    void SetUp() override
    {
        nubilo::platform::ConfigureDisplay(nubilo::platform::kDefaultDisplay);
        setenv("SDL_VIDEODRIVER", "offscreen", 1);
        // The software renderer draws into the window surface, where the test reads it; and that
        // surface is SDL's own, not one it puts on an OpenGL texture (whose driver would be loaded).
        setenv("SDL_RENDER_DRIVER", "software", 1);
        setenv("SDL_FRAMEBUFFER_ACCELERATION", "0", 1);
        ASSERT_EQ(SDL_InitSubSystem(SDL_INIT_VIDEO), 0) << SDL_GetError();
        mWindow = SDL_CreateWindow("", 0, 0, kWindowWidth, kWindowHeight, 0);
        ASSERT_NE(mWindow, nullptr) << SDL_GetError();
        std::string error;
        ASSERT_TRUE(mPresenter.Attach(mWindow, error)) << error;
        for (int y = 0; y < kHeight; ++y)
            for (int x = 0; x < kWidth; ++x) {
                // Every pixel differs between the two frames.
                mFirst[static_cast<std::size_t>(y * kWidth + x)] = static_cast<std::uint16_t>((x * 7 + y * 131) | 1);
                mSecond[static_cast<std::size_t>(y * kWidth + x)] = static_cast<std::uint16_t>(((x * 7 + y * 131) | 1) ^ 0x0841);
            }
    }
    void TearDown() override
    {
        mPresenter.Detach();
        if (mWindow != nullptr) SDL_DestroyWindow(mWindow);
        SDL_QuitSubSystem(SDL_INIT_VIDEO);
        SDL_Quit();
        unsetenv("SDL_VIDEODRIVER");
        unsetenv("SDL_RENDER_DRIVER");
        unsetenv("SDL_FRAMEBUFFER_ACCELERATION");
    }

    void Present(const std::vector<std::uint16_t>& frame)
    {
        mPresenter.Present(reinterpret_cast<const std::uint8_t*>(frame.data()), kWidth * 2);
    }

    Rgb Shown(int x, int y) const
    {
        SDL_Surface* surface = SDL_GetWindowSurface(mWindow);
        const auto* row = static_cast<const std::uint8_t*>(surface->pixels) + static_cast<std::ptrdiff_t>(y) * surface->pitch;
        Uint32 value = 0;
        std::memcpy(&value, row + x * surface->format->BytesPerPixel, surface->format->BytesPerPixel);
        Rgb c{};
        SDL_GetRGB(value, surface->format, &c.r, &c.g, &c.b);
        return c;
    }

    // The window's pixels against the frame at zoom 2 (black around it), except inside the
    // note's box, where each must be one of its two colours; how many differ, and how many are
    // the text's.
    struct Count {
        int wrong = 0;
        int text = 0;
    };
    Count Compare(const std::vector<std::uint16_t>& frame, const SDL_Rect* box) const
    {
        const auto& view = mPresenter.Layout();
        Count count;
        for (int y = 0; y < kWindowHeight; ++y)
            for (int x = 0; x < kWindowWidth; ++x) {
                const Rgb got = Shown(x, y);
                const SDL_Point point{x, y};
                if (box != nullptr && SDL_PointInRect(&point, box)) {
                    const bool text = got == Rgb{kNoteTextColour.r, kNoteTextColour.g, kNoteTextColour.b};
                    count.text += text ? 1 : 0;
                    count.wrong += text || got == Rgb{kNoteBoxColour.r, kNoteBoxColour.g, kNoteBoxColour.b} ? 0 : 1;
                    continue;
                }
                const int fx = (x - view.x) / 2;
                const int fy = (y - view.y) / 2;
                Rgb expected{0, 0, 0};
                if (x >= view.x && y >= view.y && fx < kWidth && fy < kHeight) {
                    const auto w = nubilo::platform::WidenRgb565(frame[static_cast<std::size_t>(fy * kWidth + fx)]);
                    expected = Rgb{w.r, w.g, w.b};
                }
                count.wrong += got == expected ? 0 : 1;
            }
        return count;
    }

    SDL_Window* mWindow = nullptr;
    WindowPresenter mPresenter{GetParam(), 16, false};
    std::vector<std::uint16_t> mFirst = std::vector<std::uint16_t>(kWidth * kHeight);
    std::vector<std::uint16_t> mSecond = std::vector<std::uint16_t>(kWidth * kHeight);
};

TEST_P(PresenterNote, DrawnOverTheFrameKeptOverChangesAndGoneWhenHidden)
{
    ASSERT_EQ(mPresenter.Layout().zoom, 2);
    ASSERT_EQ(mPresenter.Layout().x, 60);
    Present(mFirst);
    EXPECT_EQ(Compare(mFirst, nullptr).wrong, 0) << "the frame alone";

    mPresenter.ShowNote("Saved Nubilo_0000.png");
    Present(mFirst);  // the same frame: only the note is new
    const SDL_Rect box{64, 34, (21 * 6 - 1 + 4) * 2, (7 + 4) * 2};
    Count count = Compare(mFirst, &box);
    EXPECT_EQ(count.wrong, 0) << "the note in the picture's corner, the frame elsewhere";
    EXPECT_GT(count.text, 200);
    EXPECT_EQ(Shown(box.x, box.y), (Rgb{kNoteBoxColour.r, kNoteBoxColour.g, kNoteBoxColour.b}));

    Present(mSecond);  // changes everywhere, under the note too
    count = Compare(mSecond, &box);
    EXPECT_EQ(count.wrong, 0) << "the note stays over the new frame";
    EXPECT_GT(count.text, 200);

    mPresenter.HideNote();
    Present(mSecond);  // the same frame again: what the note covered must come back all the same
    EXPECT_EQ(Compare(mSecond, nullptr).wrong, 0) << "the frame alone again";
    EXPECT_FALSE(mPresenter.NoteShown());
}

INSTANTIATE_TEST_SUITE_P(Paths, PresenterNote, ::testing::Values(PresentPath::Surface, PresentPath::Renderer),
                         [](const auto& info) { return info.param == PresentPath::Surface ? "Surface" : "Renderer"; });

}  // namespace
