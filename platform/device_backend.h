// What a device provides and what it may call: the whole seam between the platform (the
// program's window, its message queue, the frame buffer, the counter) and a host that runs it.
// Nothing here depends on how the host draws or reads input.
//
// A device's life, in call order (AttachDevice and DetachDevice in device/ make these calls;
// nothing else does):
//   attach   ConfigureDisplay(display)      the frame buffer, cleared, for the display's size
//            ResetWindowSystem()            no classes, windows or messages left from before
//            the device opens               it may read DisplayProperties()
//            SetCounterSource(clock)        a virtual clock, the device's RealClock() or the host's
//            SetDeviceBackend(device)       from here the hooks below are called
//   run      BeginPass                      each pass of the message loop, before the queue is read
//            WindowCreated, WindowIcon      CreateWindowExW, in that order
//            WindowShown, Raise             ShowWindow; another instance asked for the front
//            InputTaken                     PeekMessageW handed over input the device queued
//            FramePresented                 each GXEndDraw that ended a frame
//            ShowMessageBox                 MessageBoxW
//            WindowDestroyed                DestroyWindow
//   detach   the screenshot asked for of the last frame, ResetWindowSystem(),
//            SetDeviceBackend(nullptr), the device closes, SetCounterSource(nullptr),
//            ConfigureDisplay(kDefaultDisplay)
#pragma once

#include "platform/gx.h"
#include "platform/pen_input.h"
#include "platform/win_api.h"

#include <cstddef>
#include <cstdint>
#include <functional>
#include <span>
#include <string_view>

namespace nubilo::platform {

// The clock behind QueryPerformanceCounter. The default is the host's monotonic clock in
// nanoseconds; nullptr restores it. The source is not owned.
class CounterSource {
public:
    virtual ~CounterSource() = default;
    virtual std::int64_t Read() = 0;
    virtual std::int64_t Frequency() = 0;
};
void SetCounterSource(CounterSource* source);

// One picture of the window's icon: width x height pixels of 0xAARRGGBB, top row first.
struct IconPicture {
    int width = 0;
    int height = 0;
    const std::uint32_t* pixels = nullptr;
};

// The displays a device shows: RGB565 pixels side by side in rows that run forwards. The
// program draws on none other (IsDisplaySupported is stricter still), so any other display
// stays black and its frames are not handed over.
bool IsShowableDisplay(const GXDisplayProperties& props);

// Input. Modifier keys are accelerator flags: FSHIFT, FCONTROL, FALT.
using KeyModifiers = BYTE;

class DeviceBackend {
public:
    virtual ~DeviceBackend() = default;

    // The clock of a run on the real clock; nullptr: the host's monotonic clock.
    virtual CounterSource* RealClock() { return nullptr; }

    // False for a device that runs beside any other instance of the program (a screen saver
    // previewed while another runs): FindWindowW then finds no other process's window and
    // CreateWindowExW takes no lock, so the single-instance rule does not apply to it.
    virtual bool OneInstance() const { return true; }

    // The first PeekMessageW of a pass of the message loop (the first after one that returned 0)
    // calls this before it looks at the queue: the device queues the input that is due.
    virtual void BeginPass() {}

    // The program window came to be, with its title; visible: WS_VISIBLE was given. It covers
    // the display, whatever size CreateWindowExW was asked for.
    virtual void WindowCreated(std::u16string_view title, bool visible);
    virtual void WindowShown(bool visible);
    virtual void WindowDestroyed() {}

    // The window class's icon, in every size it comes in (none without one), right after
    // WindowCreated. The pictures last only for the call.
    virtual void WindowIcon(std::span<const IconPicture> pictures);

    // PeekMessageW took input this device queued (QueueInput and the calls built on it, the pen
    // among them), with the modifier keys it was queued with: what the program receives, in the
    // order and at the step it receives it. A recording is written from here.
    virtual void InputTaken(const MSG& message, KeyModifiers modifiers);

    // Another instance asked this one to come to the front.
    virtual void Raise() {}

    // GXEndDraw finished a frame: width x height RGB565 pixels, pixel (0, 0) at pixels, rows
    // pitch bytes apart. pixels is nullptr on a display that is not showable. The frame stays
    // where it is until the display is configured again, so a device may show it again later
    // (a window exposed) from the same pointer.
    virtual void FramePresented(const std::uint8_t* pixels, int pitch, int width, int height);

    // A modal message box; returns the button pressed. The default prints "[caption] text" on
    // stderr and answers IDOK.
    virtual int ShowMessageBox(HWND owner, std::u16string_view text, std::u16string_view caption);
};

// Starting and stopping a device. nullptr (the start state): no device input, message boxes on
// stderr. The backend is not owned.
void SetDeviceBackend(DeviceBackend* backend);

// Forgets every class, window, queued message and quit request without sending messages, and
// gives up the single-instance lock.
void ResetWindowSystem();

// True once this start has found another instance of the program running (FindWindowW found
// its window, or its lock was held when the window was made), until ResetWindowSystem.
bool OtherInstanceFound();

// The display the platform starts with, and every device's default: 240x320, packed RGB565.
inline constexpr GXDisplayProperties kDefaultDisplay{240, 320, 2, 480, 16, kfDirect | kfDirect565};

// The display: replaces its properties and allocates a cleared frame buffer for them (closing
// the display if it was open).
void ConfigureDisplay(const GXDisplayProperties& props);
const GXDisplayProperties& DisplayProperties();

// GXEndDraw calls the program has made, drawn or refused, device work (a capture) not counted.
// Every step of the frame loop ends with one, so this counts the steps.
std::uint64_t StepsEnded();

// The frame buffer's bytes, and the byte offset of pixel (0, 0) in them (0 unless a pitch is
// negative).
std::span<const std::uint8_t> FrameBufferBytes();
std::size_t FrameBufferOrigin();

// The program's window, or nullptr while there is none.
HWND ProgramWindow();

// Queues a message for the program window (WM_CLOSE, ...), with the modifier keys held.
void QueueInput(UINT message, WPARAM wParam, LPARAM lParam, KeyModifiers modifiers = 0);

// The pen: PenInput for live input, QueueScriptPen for a script's lines (pen_input.h).

// The window gains (activation, then focus) or loses (deactivation, then focus lost) the user.
void QueueActivation(bool active);

// A virtual key (VK_*, 'A'-'Z', '0'-'9') pressed and released with the modifiers held.
void QueueKeyPress(WORD key, KeyModifiers modifiers);
// The same as separate halves, for hosts that see them apart; repeat: held down, auto-repeating.
void QueueKeyDown(WORD key, KeyModifiers modifiers, bool repeat = false);
void QueueKeyUp(WORD key, KeyModifiers modifiers);

// Queues device work (a screenshot, a capture request) that runs inside PeekMessageW when the
// queue reaches it, so it keeps its place among the messages.
void QueueDeviceAction(std::function<void()> action);

// Nothing the queue would hand over now: empty, or stopped at a release that waits for a step to
// see its press. A device with nothing to do waits for input or for the next step.
bool IsMessageQueueEmpty();

}  // namespace nubilo::platform
