#include "device/sdl/window_icon.h"

namespace nubilo::device {

void PrepareWindowIcon() {}

void SetWindowIcon(SDL_Window* window, std::span<const platform::IconPicture> pictures)
{
    if (window == nullptr || pictures.empty()) return;
    // The largest picture: window managers scale down better than up.
    const platform::IconPicture* best = &pictures[0];
    for (const platform::IconPicture& picture : pictures)
        if (picture.width * picture.height > best->width * best->height) best = &picture;
    // SDL copies the pixels into the window's icon.
    SDL_Surface* surface = SDL_CreateRGBSurfaceWithFormatFrom(const_cast<std::uint32_t*>(best->pixels), best->width,
                                                              best->height, 32, best->width * 4,
                                                              SDL_PIXELFORMAT_ARGB8888);
    if (surface == nullptr) return;
    SDL_SetWindowIcon(window, surface);
    SDL_FreeSurface(surface);
}

}  // namespace nubilo::device
