// The window's icon in its title bar, the taskbar and Alt-Tab.
#pragma once

#include "platform/device_backend.h"

#include <SDL.h>

#include <span>

namespace nubilo::device {

// Before SDL's video starts. On Windows the window class takes the .exe's own icon group 101,
// both its sizes, drawn by Windows as Explorer draws the file: SDL's icon made from pixels
// comes out as a dark square there.
void PrepareWindowIcon();

// The program's icon pictures, on a window that PrepareWindowIcon has not given them already.
void SetWindowIcon(SDL_Window* window, std::span<const platform::IconPicture> pictures);

}  // namespace nubilo::device
