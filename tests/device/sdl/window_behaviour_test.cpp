// How the window behaves as a desktop window, on SDL's offscreen driver with events pushed as
// a display server would send them: activation follows visibility, not the keyboard focus; the
// screen saver may start unless the window is full screen; Escape only leaves full screen and
// F11 toggles from where the window really is.
#include "device/device_lifecycle.h"
#include "device/sdl/window_kind.h"
#include "platform/gx.h"
#include "platform/win_api.h"
#include "tests/device/device_fixture.h"

#include <SDL.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <vector>

namespace {

using nubilo::device::DeviceSettings;
using nubilo::test::gSeen;

class WindowBehaviour : public nubilo::test::DeviceTest {
protected:
    void Open(bool fullScreen = false)
    {
        unsetenv("DISPLAY");
        unsetenv("WAYLAND_DISPLAY");
        setenv("SDL_VIDEODRIVER", "offscreen", 1);
        DeviceSettings settings;
        settings.device = &nubilo::device::kWindowDevice;
        settings.zoom = 1;
        settings.fullScreen = fullScreen;
        std::string error;
        const bool attached = nubilo::device::AttachDevice(settings, error);
        unsetenv("SDL_VIDEODRIVER");
        ASSERT_TRUE(attached) << error;
        nubilo::test::RegisterTestClass();
        ASSERT_NE(nubilo::test::CreateTestWindow(), nullptr);
        for (Uint32 id = 1; id < 16 && mWindow == nullptr; ++id) mWindow = SDL_GetWindowFromID(id);
        ASSERT_NE(mWindow, nullptr);
        Pump();
        gSeen.clear();
    }

    // One pass of a message loop: the device takes SDL's events, the messages are dispatched.
    static void Pump()
    {
        MSG m{};
        while (PeekMessageW(&m, nullptr, 0, 0, PM_REMOVE)) DispatchMessageW(&m);
    }

    void PushWindowEvent(SDL_WindowEventID what)
    {
        SDL_Event e{};
        e.type = SDL_WINDOWEVENT;
        e.window.windowID = SDL_GetWindowID(mWindow);
        e.window.event = static_cast<Uint8>(what);
        SDL_PushEvent(&e);
        Pump();
    }

    void PushKey(SDL_Keycode key)
    {
        for (const Uint32 type : {SDL_KEYDOWN, SDL_KEYUP}) {
            SDL_Event e{};
            e.type = type;
            e.key.windowID = SDL_GetWindowID(mWindow);
            e.key.state = type == SDL_KEYDOWN ? SDL_PRESSED : SDL_RELEASED;
            e.key.keysym.sym = key;
            SDL_PushEvent(&e);
        }
        Pump();
    }

    // The activation messages seen since the last call: WA_ACTIVE/WA_INACTIVE as 1/0, then focus.
    static std::vector<UINT> Activations()
    {
        std::vector<UINT> out;
        for (const auto& s : gSeen)
            if (s.message == WM_ACTIVATE || s.message == WM_SETFOCUS || s.message == WM_KILLFOCUS)
                out.push_back(s.message == WM_ACTIVATE ? (LOWORD(s.wParam) != WA_INACTIVE ? 1u : 0u) : s.message);
        gSeen.clear();
        return out;
    }

    static std::vector<WPARAM> KeysDown()
    {
        std::vector<WPARAM> out;
        for (const auto& s : gSeen)
            if (s.message == WM_KEYDOWN) out.push_back(s.wParam);
        gSeen.clear();
        return out;
    }

    bool FullScreen() const { return (SDL_GetWindowFlags(mWindow) & SDL_WINDOW_FULLSCREEN_DESKTOP) != 0; }

    SDL_Window* mWindow = nullptr;
};

TEST_F(WindowBehaviour, ActivationFollowsVisibilityNotFocus)
{
    Open();
    const std::vector<UINT> none;
    const std::vector<UINT> lost{0u, WM_KILLFOCUS};
    const std::vector<UINT> back{1u, WM_SETFOCUS};
    PushWindowEvent(SDL_WINDOWEVENT_FOCUS_LOST);
    EXPECT_EQ(Activations(), none) << "another window took the keyboard: still seen";
    PushWindowEvent(SDL_WINDOWEVENT_FOCUS_GAINED);
    EXPECT_EQ(Activations(), none);
    PushWindowEvent(SDL_WINDOWEVENT_MINIMIZED);
    EXPECT_EQ(Activations(), lost);
    PushWindowEvent(SDL_WINDOWEVENT_RESTORED);
    EXPECT_EQ(Activations(), back);
    PushWindowEvent(SDL_WINDOWEVENT_HIDDEN);
    EXPECT_EQ(Activations(), lost);
    PushWindowEvent(SDL_WINDOWEVENT_HIDDEN);
    EXPECT_EQ(Activations(), none) << "told once";
    PushWindowEvent(SDL_WINDOWEVENT_SHOWN);
    EXPECT_EQ(Activations(), back);
}

TEST_F(WindowBehaviour, ScreenSaverMayStartInAWindowNotInFullScreen)
{
    Open();
    EXPECT_TRUE(SDL_IsScreenSaverEnabled());
    PushKey(SDLK_F11);
    ASSERT_TRUE(FullScreen());
    EXPECT_FALSE(SDL_IsScreenSaverEnabled());
    // Minimised, full screen is not watched either.
    PushWindowEvent(SDL_WINDOWEVENT_MINIMIZED);
    EXPECT_TRUE(SDL_IsScreenSaverEnabled());
    PushWindowEvent(SDL_WINDOWEVENT_RESTORED);
    EXPECT_FALSE(SDL_IsScreenSaverEnabled());
    PushKey(SDLK_F11);
    ASSERT_FALSE(FullScreen());
    EXPECT_TRUE(SDL_IsScreenSaverEnabled());
}

TEST_F(WindowBehaviour, StartedInFullScreenHoldsTheScreenSaverOff)
{
    Open(true);
    ASSERT_TRUE(FullScreen());
    EXPECT_FALSE(SDL_IsScreenSaverEnabled());
}

TEST_F(WindowBehaviour, EscapeLeavesFullScreenAndOnlyThat)
{
    Open();
    PushKey(SDLK_ESCAPE);
    EXPECT_EQ(KeysDown(), std::vector<WPARAM>{VK_ESCAPE}) << "in a window Escape is the program's";
    PushKey(SDLK_F11);
    ASSERT_TRUE(FullScreen());
    PushKey(SDLK_ESCAPE);
    EXPECT_FALSE(FullScreen());
    EXPECT_TRUE(KeysDown().empty()) << "the Escape that left full screen is not the program's";
    PushKey(SDLK_ESCAPE);
    EXPECT_FALSE(FullScreen()) << "Escape never enters full screen";
    EXPECT_EQ(KeysDown(), std::vector<WPARAM>{VK_ESCAPE});
}

TEST_F(WindowBehaviour, F11TogglesFromWhereTheWindowReallyIs)
{
    Open();
    // The window manager put it in full screen (as a user's own key binding would).
    SDL_SetWindowFullscreen(mWindow, SDL_WINDOW_FULLSCREEN_DESKTOP);
    PushWindowEvent(SDL_WINDOWEVENT_SIZE_CHANGED);
    PushKey(SDLK_F11);
    EXPECT_FALSE(FullScreen()) << "the first F11 leaves it";
    PushKey(SDLK_F11);
    EXPECT_TRUE(FullScreen());
    // And took it out again.
    SDL_SetWindowFullscreen(mWindow, 0);
    PushKey(SDLK_F11);
    EXPECT_TRUE(FullScreen()) << "the first F11 enters it";
}

}  // namespace
