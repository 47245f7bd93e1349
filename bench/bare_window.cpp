// The cheapest window a program can have: every pixel of a window surface rewritten and sent
// 30 times a second, nothing else. scripts/window-cpu runs it beside the program, at the same
// window size, so the program's cost reads as a multiple of this one.
// Usage: bare_window WIDTH HEIGHT
#include <SDL.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>

int main(int argc, char** argv)
{
    if (argc != 3) {
        std::fprintf(stderr, "usage: bare_window WIDTH HEIGHT\n");
        return 2;
    }
    const int width = std::atoi(argv[1]);
    const int height = std::atoi(argv[2]);
    if (width <= 0 || height <= 0) {
        std::fprintf(stderr, "bare_window: bad size %s x %s\n", argv[1], argv[2]);
        return 2;
    }
    // The same path the program takes without a hardware renderer: the surface itself, not a
    // texture on a software OpenGL.
    SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
    if (SDL_Init(SDL_INIT_VIDEO) != 0) {
        std::fprintf(stderr, "bare_window: %s\n", SDL_GetError());
        return 1;
    }
    SDL_Window* window = SDL_CreateWindow("bare_window", SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, width, height,
                                          SDL_WINDOW_SHOWN);
    SDL_Surface* surface = window != nullptr ? SDL_GetWindowSurface(window) : nullptr;
    if (surface == nullptr) {
        std::fprintf(stderr, "bare_window: %s\n", SDL_GetError());
        SDL_Quit();
        return 1;
    }
    if (surface->format->BytesPerPixel != 4) {
        std::fprintf(stderr, "bare_window: the window surface has %d bytes a pixel, not 4\n",
                     surface->format->BytesPerPixel);
        SDL_Quit();
        return 1;
    }
    const Uint64 frequency = SDL_GetPerformanceFrequency();
    Uint64 due = SDL_GetPerformanceCounter();
    for (std::uint32_t frame = 0;; ++frame) {
        SDL_Event event;
        while (SDL_PollEvent(&event) != 0)
            if (event.type == SDL_QUIT) {
                SDL_Quit();
                return 0;
            }
        if (SDL_MUSTLOCK(surface)) SDL_LockSurface(surface);
        for (int y = 0; y < surface->h; ++y) {
            auto* row = reinterpret_cast<std::uint32_t*>(static_cast<std::uint8_t*>(surface->pixels) + y * surface->pitch);
            const std::uint32_t shade = (frame + static_cast<std::uint32_t>(y)) & 0xFFu;
            for (int x = 0; x < surface->w; ++x) row[x] = (shade << 16) | (static_cast<std::uint32_t>(x) & 0xFFu);
        }
        if (SDL_MUSTLOCK(surface)) SDL_UnlockSurface(surface);
        SDL_UpdateWindowSurface(window);
        due += frequency / 30;
        const Uint64 now = SDL_GetPerformanceCounter();
        if (due > now) SDL_Delay(static_cast<Uint32>((due - now) * 1000 / frequency));
    }
}
