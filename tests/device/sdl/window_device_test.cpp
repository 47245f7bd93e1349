// The window device where no dialog can come up: its message boxes go to stderr, after one
// line that says why.
#include "device/device_lifecycle.h"
#include "device/sdl/window_device.h"
#include "device/sdl/window_kind.h"
#include "platform/counter.h"
#include "platform/gx.h"
#include "platform/win_api.h"

#include "tests/device/device_fixture.h"
#include "tests/support/file_text.h"
#include "tests/support/scratch_dir.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <unistd.h>

namespace {

using nubilo::device::DeviceSettings;

// Opens the window device through open(settings) on SDL's offscreen driver, which needs no
// display server, with no display named; the driver is unset again once it is open.
template <class Open>
auto OnOffscreenDriver(DeviceSettings& settings, Open open)
{
    unsetenv("DISPLAY");
    unsetenv("WAYLAND_DISPLAY");
    setenv("SDL_VIDEODRIVER", "offscreen", 1);
    settings.device = &nubilo::device::kWindowDevice;
    auto opened = open(settings);
    unsetenv("SDL_VIDEODRIVER");
    return opened;
}

TEST(WindowDevice, DialogsThatCannotShowGoToStderrAfterOneLineWithSdlsReason)
{
    // The offscreen driver has no dialogs; with no display named, none of SDL's other dialog
    // kinds can come up either.
    DeviceSettings settings;
    std::string error;
    auto device = OnOffscreenDriver(settings, [&](const DeviceSettings& s) {
        return nubilo::device::kWindowDevice.open(s, error);
    });
    ASSERT_NE(device, nullptr) << error;

    nubilo::test::ScratchDir dir;
    const std::string errName = (dir / "stderr.txt").string();
    std::fflush(stderr);
    const int saved = dup(2);
    const int fd = open(errName.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    ASSERT_GE(fd, 0);
    dup2(fd, 2);
    close(fd);
    const int first = device->ShowMessageBox(nullptr, u"First text", u"First");
    const int second = device->ShowMessageBox(nullptr, u"Second text", u"Second");
    std::fflush(stderr);
    dup2(saved, 2);
    close(saved);

    EXPECT_EQ(first, IDOK);
    EXPECT_EQ(second, IDOK);
    const std::string text = nubilo::test::ReadFile(errName);
    const std::string head = "nubilo: cannot show dialogs in a window (";
    const std::string tail = "); they follow here\n";
    const std::string boxes = "[First] First text\n[Second] Second text\n";
    ASSERT_GT(text.size(), head.size() + tail.size() + boxes.size()) << text;
    EXPECT_EQ(text.substr(0, head.size()), head) << text;
    EXPECT_EQ(text.substr(text.size() - tail.size() - boxes.size()), tail + boxes) << text;
    const std::string reason = text.substr(head.size(), text.size() - head.size() - tail.size() - boxes.size());
    EXPECT_FALSE(reason.empty()) << text;
    EXPECT_EQ(reason.find('\n'), std::string::npos) << "one line: " << text;
}

// On the real clock the device waits for input until the next step is due, so a pass comes
// about once a step instead of thousands of times.
class WindowWait : public nubilo::test::DeviceTest {};

TEST_F(WindowWait, APassComesAboutOnceAStep)
{
    DeviceSettings settings;
    settings.clock = nubilo::device::ClockKind::Real;
    settings.zoom = 1;
    std::string error;
    const bool started =
        OnOffscreenDriver(settings, [&](const DeviceSettings& s) { return nubilo::device::AttachDevice(s, error); });
    ASSERT_TRUE(started) << error;
    nubilo::test::RegisterTestClass();
    ASSERT_NE(nubilo::test::CreateTestWindow(), nullptr);
    ASSERT_NE(GXOpenDisplay(nullptr, GX_FULLSCREEN), 0);

    // The frame loop's pass: every message, then a step when one is due.
    LARGE_INTEGER frequency{};
    LARGE_INTEGER previous{};
    QueryPerformanceFrequency(&frequency);
    QueryPerformanceCounter(&previous);
    float accumulator = 0.0f;
    int steps = 0;
    const auto pass = [&] {
        MSG m{};
        while (PeekMessageW(&m, nullptr, 0, 0, PM_REMOVE)) DispatchMessageW(&m);
        LARGE_INTEGER now{};
        QueryPerformanceCounter(&now);
        accumulator += static_cast<float>(now.QuadPart - previous.QuadPart) / static_cast<float>(frequency.QuadPart);
        previous = now;
        if (!(accumulator > 0.033203125f)) return;
        accumulator -= 0.033203125f;
        ++steps;
        GXBeginDraw();
        GXEndDraw();
    };
    // Until the first step the device has nothing to wait for.
    while (steps < 1) pass();
    int passes = 0;
    while (steps < 11) {
        pass();
        ++passes;
    }
    EXPECT_LE(passes, 40) << "passes for 10 steps";
}

class WindowStart : public nubilo::test::DeviceTest {};

TEST_F(WindowStart, AWindowAskedForWhereNoDisplayServerIsNamedIsAnError)
{
    // Without these SDL is never reached.
    unsetenv("DISPLAY");
    unsetenv("WAYLAND_DISPLAY");
    unsetenv("SDL_VIDEODRIVER");
    DeviceSettings settings;
    settings.device = &nubilo::device::kWindowDevice;
    std::string error;
    EXPECT_FALSE(nubilo::device::AttachDevice(settings, error));
    EXPECT_EQ(error, "NUBILO_DEVICE=window: no display server (DISPLAY and WAYLAND_DISPLAY are unset)");
}

// The default device: a window only where a display server is named, SDL not asked otherwise.
TEST(WindowKind, PreferredOnlyWhereADisplayServerIsNamed)
{
    const auto none = [](const char*) -> const char* { return nullptr; };
    const auto empty = [](const char*) -> const char* { return ""; };
    EXPECT_FALSE(nubilo::device::PreferWindowDevice(none));
    EXPECT_FALSE(nubilo::device::PreferWindowDevice(empty));
}

}  // namespace
