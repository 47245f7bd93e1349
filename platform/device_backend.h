// Between the window and message calls and the device behind them. The window system owns the
// program's window and its message queue; a device feeds input into the queue at the start of
// each pass of the message loop and shows what the window system asks it to show.
#pragma once

#include "platform/win_api.h"

#include <cstdint>
#include <functional>
#include <string_view>

namespace nubilo::platform {

class DeviceBackend {
public:
    virtual ~DeviceBackend() = default;

    // The first PeekMessageW of a pass of the message loop (the first after one that returned 0)
    // calls this before it looks at the queue: the device queues the input that is due.
    virtual void BeginPass() {}

    virtual void WindowCreated(HWND window, std::u16string_view title, int width, int height, bool visible);
    virtual void WindowShown(bool visible);
    virtual void WindowDestroyed() {}

    // Another instance asked this one to come to the front.
    virtual void Raise() {}

    // A modal message box; returns the button pressed. The default prints caption and text on
    // stderr and answers IDOK.
    virtual int ShowMessageBox(HWND owner, std::u16string_view text, std::u16string_view caption);
};

// nullptr (the start state): no device input, message boxes on stderr.
void SetDeviceBackend(DeviceBackend* backend);

// Modifier keys as accelerator flags: FSHIFT, FCONTROL, FALT.
using KeyModifiers = BYTE;

// The program's window, or nullptr while there is none.
HWND ProgramWindow();

// Queues an input message for the program window, with the modifier keys held when it was made.
void QueueInput(UINT message, WPARAM wParam, LPARAM lParam, KeyModifiers modifiers = 0);

// Queues a pen message at display pixel (x, y), clamped to the display first.
void QueuePen(UINT message, std::int64_t x, std::int64_t y);

// Queues device work (a screenshot, a capture request) that runs inside PeekMessageW when the
// queue reaches it, so it keeps its place among the messages.
void QueueDeviceAction(std::function<void()> action);

bool IsMessageQueueEmpty();

// Forgets every class, window, queued message and quit request without sending messages, and
// gives up the single-instance lock: for start, stop and tests.
void ResetWindowSystem();

}  // namespace nubilo::platform
