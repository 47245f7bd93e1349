// A user asked to save what is on the screen: F12 in the window, a capture line in the
// headless input script. The devices raise the request; the program registers what to do.
#pragma once

namespace nubilo::device {

// path is the file to write, or nullptr for the next free default name.
using CaptureRequestHandler = void (*)(const char* path);
void SetCaptureRequestHandler(CaptureRequestHandler handler);

// Called by the devices between frames; does nothing when no handler is registered.
void RequestCapture(const char* path);

}  // namespace nubilo::device
