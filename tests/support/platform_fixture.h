// Shared pieces of the platform tests: a recording window procedure and a clean window system
// around each test, with a scratch directory of its own as the run's XDG_RUNTIME_DIR (so
// concurrent tests never see each other's instance lock).
#pragma once

#include "platform/device_backend.h"
#include "platform/win_api.h"
#include "tests/support/scratch_dir.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <vector>

namespace nubilo::test {

struct Seen {
    UINT message;
    WPARAM wParam;
    LPARAM lParam;
    int step;  // steps run before the message arrived
};

// What the recording procedure saw, and the step counter the tests' frame loops keep.
inline std::vector<Seen> gSeen;
inline int gStep = 0;

// Behaves as a program's window procedure does: Ctrl+Q's command closes, destruction ends the
// message loop; everything is recorded.
inline LRESULT RecordingProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    gSeen.push_back({message, wParam, lParam, gStep});
    switch (message) {
    case WM_DESTROY: PostQuitMessage(0); return 0;
    case WM_COMMAND:
        if (LOWORD(wParam) == IDOK) {
            SendMessageW(window, WM_CLOSE, 0, 0);
            return 0;
        }
        return DefWindowProcW(window, message, wParam, lParam);
    default: return DefWindowProcW(window, message, wParam, lParam);
    }
}

inline constexpr const WCHAR* kClassName = u"TESTCLASS";
inline constexpr const WCHAR* kTitle = u"Test";

inline ATOM RegisterTestClass(WNDPROC proc = RecordingProc)
{
    WNDCLASSW c{};
    c.lpfnWndProc = proc;
    c.lpszClassName = kClassName;
    return RegisterClassW(&c);
}

inline HWND CreateTestWindow(void* param = nullptr)
{
    return CreateWindowExW(0, kClassName, kTitle, WS_VISIBLE, 0, 0, 240, 320, nullptr, nullptr, nullptr, param);
}

inline std::vector<UINT> MessagesSeen()
{
    std::vector<UINT> out;
    for (const auto& s : gSeen) out.push_back(s.message);
    return out;
}

// Every test starts with no device backend, no window and its own runtime folder.
class PlatformTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        setenv("XDG_RUNTIME_DIR", mRuntime.Path().c_str(), 1);
        platform::SetDeviceBackend(nullptr);
        platform::ResetWindowSystem();
        gSeen.clear();
        gStep = 0;
    }
    void TearDown() override
    {
        platform::SetDeviceBackend(nullptr);
        platform::ResetWindowSystem();
        unsetenv("XDG_RUNTIME_DIR");
    }

    ScratchDir mRuntime;
};

}  // namespace nubilo::test
