// The window device where no dialog can come up: its message boxes go to stderr, after one
// line that says why.
#include "device/window_device.h"
#include "platform/win_api.h"

#include "tests/support/file_text.h"
#include "tests/support/scratch_dir.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <unistd.h>

namespace {

using nubilo::device::DeviceKind;
using nubilo::device::DeviceSettings;

TEST(WindowDevice, DialogsThatCannotShowGoToStderrAfterOneLineWithSdlsReason)
{
    // SDL's offscreen driver needs no display server and has no dialogs; with no display named,
    // none of SDL's other dialog kinds can come up either.
    unsetenv("DISPLAY");
    unsetenv("WAYLAND_DISPLAY");
    setenv("SDL_VIDEODRIVER", "offscreen", 1);
    DeviceSettings settings;
    settings.device = DeviceKind::Window;
    std::string error;
    auto device = nubilo::device::OpenWindowDevice(settings, std::nullopt, error);
    unsetenv("SDL_VIDEODRIVER");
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

}  // namespace
