// The window's size, place and full-screen state as the last run left them, kept in a small
// text file of the state folder for runs started from the menu (--state-dir):
//   # ...
//   display 240 320
//   window 412 96 720 960
//   fullscreen 0
// "window" is where the window was and its size while it was not full screen; it is taken back
// only for a display of the same size. A file that is missing says nothing; a broken one is
// ignored with one line, and the next run's end writes a good one.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace nubilo::device {

struct WindowMemory {
    std::uint32_t displayWidth = 0;  // the display the window showed, in pixels
    std::uint32_t displayHeight = 0;
    bool placeKnown = false;         // x, y, width, height hold the window's last place
    int x = 0;
    int y = 0;
    int width = 0;
    int height = 0;
    bool fullScreen = false;
};

// False with a one-line reason when text is not such a file.
bool ParseWindowMemory(std::string_view text, WindowMemory& memory, std::string& reason);
std::string FormatWindowMemory(const WindowMemory& memory);

// Reads path: false and no reason when there is no file; false with a reason when it is
// broken or cannot be read.
bool ReadWindowMemory(const std::string& path, WindowMemory& memory, std::string& reason);

// Writes path whole or not at all; false with a reason.
bool WriteWindowMemory(const std::string& path, const WindowMemory& memory, std::string& reason);

}  // namespace nubilo::device
