// The window procedure's message table, driven in-process.
#include "app/program_resources.h"
#include "app/win_main.h"
#include "app/window_proc.h"
#include "effect/heat_effect.h"
#include "platform/debug_output.h"
#include "platform/device_backend.h"
#include "platform/display_device.h"
#include "platform/display_support.h"
#include "tests/support/scratch_dir.h"

#include <gtest/gtest.h>

#include <cstdlib>

namespace {

// Sends messages to the window procedure and checks what they leave in globals, the display and
// the message queue. The fixture configures a 240x320 display, registers the class, creates the
// window and then opens the display on it. That state is process-wide, so the window system is
// reset both before and after each test.
class WindowProcTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        setenv("XDG_RUNTIME_DIR", runtime.Path().c_str(), 1);
        nubilo::platform::SetDebugOutputSink([](std::u16string_view, void*) {}, nullptr);
        nubilo::platform::ResetWindowSystem();
        // 480 bytes per row is 240 pixels of 2 bytes, matching the 16-bit format.
        gDisplayProps = {240, 320, 2, 480, 16, kfDirect | kfDirect565};
        nubilo::platform::ConfigureDisplay(gDisplayProps);
        nubilo::app::RegisterProgramResources();
        RegisterWindowClass(nullptr, u"QUORIN");
        window = CreateWindowExW(0, u"QUORIN", u"Quorin", WS_VISIBLE, 0, 0, 240, 320, nullptr, nullptr, nullptr,
                                 nullptr);
        ASSERT_NE(window, nullptr);
        ASSERT_NE(GXOpenDisplay(window, GX_FULLSCREEN), 0);
    }
    void TearDown() override
    {
        // The silent sink stays until the reset is over, so lines written during it are swallowed
        // too.
        nubilo::platform::ResetWindowSystem();
        nubilo::platform::SetDebugOutputSink(nullptr, nullptr);
        unsetenv("XDG_RUNTIME_DIR");
    }

    void Send(UINT message, WPARAM wParam = 0, LPARAM lParam = 0) { SendMessageW(window, message, wParam, lParam); }

    struct Stylus {
        unsigned x, y;
        bool pending, down;
    };
    static Stylus State()
    {
        return {gHeatEffect.mStylusX, gHeatEffect.mStylusY, gHeatEffect.mStylusPending, gHeatEffect.mStylusDown};
    }

    // Constructed before SetUp and destroyed after TearDown, so the directory outlives the
    // variable naming it.
    nubilo::test::ScratchDir runtime;
    HWND window = nullptr;
};

TEST_F(WindowProcTest, CreationInitialisesTheEffect)
{
    EXPECT_EQ(gHeatEffect.mGridWidth, 242u);
    EXPECT_EQ(gHeatEffect.mGridHeight, 322u);
    EXPECT_EQ(gActivateInfo.cbSize, 12u);
}

TEST_F(WindowProcTest, StylusMessagesDriveThePen)
{
    // The rows share one window and run in order, each starting from the state the last one left:
    // the lift sends (99, 99) but expects (12, 22) from the press before it.
    const struct {
        const char* label;
        UINT message;
        WORD x, y;
        Stylus expected;
    } steps[] = {
        {"move while up: position only", WM_MOUSEMOVE, 30, 40, {30, 40, false, false}},
        {"press: down with its position", WM_LBUTTONDOWN, 10, 20, {10, 20, false, true}},
        {"move while down", WM_MOUSEMOVE, 11, 21, {11, 21, false, true}},
        {"press again", WM_LBUTTONDOWN, 12, 22, {12, 22, false, true}},
        {"lift keeps the position", WM_LBUTTONUP, 99, 99, {12, 22, false, false}},
        {"full 16-bit positions", WM_MOUSEMOVE, 65535, 65535, {65535, 65535, false, false}},
    };
    for (const auto& s : steps) {
        // x goes in the low word and y in the high one; 65535 must come back unsigned, not as -1.
        Send(s.message, 0, MAKELPARAM(s.x, s.y));
        const Stylus now = State();
        EXPECT_EQ(now.x, s.expected.x) << s.label;
        EXPECT_EQ(now.y, s.expected.y) << s.label;
        EXPECT_EQ(now.pending, s.expected.pending) << s.label;
        EXPECT_EQ(now.down, s.expected.down) << s.label;
    }
}

TEST_F(WindowProcTest, ActivationSuspendsAndResumesTheDisplay)
{
    Send(WM_KILLFOCUS);
    EXPECT_TRUE(nubilo::platform::IsDisplaySuspended());
    EXPECT_EQ(GXBeginDraw(), nullptr);
    Send(WM_ACTIVATE, WA_INACTIVE);  // any activation message resumes, whatever its state
    EXPECT_FALSE(nubilo::platform::IsDisplaySuspended());
}

TEST_F(WindowProcTest, OtherCommandsChangeNothing)
{
    Send(WM_COMMAND, IDM_SELECT_ALL);  // Ctrl+A's command has no handler
    Send(WM_COMMAND, 2);
    // Destroying the window closes the display, so an open one shows the window survived.
    EXPECT_TRUE(nubilo::platform::IsDisplayOpen());
    MSG message{};
    EXPECT_FALSE(PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE) && message.message == WM_QUIT);
}

TEST_F(WindowProcTest, OkCommandClosesWhateverItsHighBits)
{
    // The command is the low word alone: 0xABCD0001 must still act as IDOK.
    Send(WM_COMMAND, MAKEWPARAM(IDOK, 0xABCD));
    EXPECT_FALSE(nubilo::platform::IsDisplayOpen()) << "destruction closes the display";
    MSG message{};
    // Testing quit before peeking again leaves WM_QUIT in message, so its wParam, the exit code,
    // can be checked below.
    bool quit = false;
    while (!quit && PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) quit = message.message == WM_QUIT;
    EXPECT_TRUE(quit);
    EXPECT_EQ(message.wParam, 0u);
}

}  // namespace
