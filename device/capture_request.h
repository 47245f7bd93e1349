// A user asked to save what is on the screen: F12 in the window, the page's capture, a capture
// line in the headless input script. The devices raise the request; the program registers what
// to do.
#pragma once

#include <string>

namespace nubilo::device {

// path is the file to write, or nullptr for the next free numbered name; returns the name
// written, empty when nothing was.
using CaptureRequestHandler = std::string (*)(const char* path);
void SetCaptureRequestHandler(CaptureRequestHandler handler);

// Called by the devices between frames; does nothing when no handler is registered.
std::string RequestCapture(const char* path);

// A user's capture (F12, the page's button): the numbered TGA, and beside it a PNG of the same
// frame under the same number, which any image viewer opens. Returns the TGA's name, empty
// when it was not saved; a PNG that cannot be written is one line and a missing output.
std::string CaptureWithPng();

}  // namespace nubilo::device
