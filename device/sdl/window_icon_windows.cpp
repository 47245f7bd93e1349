#include "device/sdl/window_icon.h"

namespace nubilo::device {

// The icon group's resource id in app/windows/nubilo.rc.in, which SDL's window class loads.
void PrepareWindowIcon()
{
    SDL_SetHint(SDL_HINT_WINDOWS_INTRESOURCE_ICON, "101");
    SDL_SetHint(SDL_HINT_WINDOWS_INTRESOURCE_ICON_SMALL, "101");
}

void SetWindowIcon(SDL_Window*, std::span<const platform::IconPicture>) {}

}  // namespace nubilo::device
