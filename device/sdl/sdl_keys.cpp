/*
 * Translates SDL's modifier bits into accelerator flags, and its keycodes into virtual keys by a
 * linear search of an array expanded at compile time from the shared key table.
 */
#include "device/sdl/sdl_keys.h"

#include "device/key_table.h"
#include "platform/win_api.h"

namespace nubilo::device {

namespace {

struct SdlKey {
    SDL_Keycode sdl;
    SDL_Keycode otherSdl;
    WORD key;
};

#define NUBILO_SDL_KEY(vk, name, otherName, sdlKey, otherSdlKey, dom, otherDom) \
    {static_cast<SDL_Keycode>(sdlKey), static_cast<SDL_Keycode>(otherSdlKey), static_cast<WORD>(vk)},
constexpr SdlKey kKeys[] = {NUBILO_KEY_TABLE(NUBILO_SDL_KEY)};
#undef NUBILO_SDL_KEY

}  // namespace

BYTE ModifiersOf(Uint16 mod)
{
    BYTE m = 0;
    if ((mod & KMOD_CTRL) != 0) m |= FCONTROL;
    if ((mod & KMOD_SHIFT) != 0) m |= FSHIFT;
    if ((mod & KMOD_ALT) != 0) m |= FALT;
    return m;
}

WORD VirtualKeyOf(SDL_Keycode key)
{
    // Zero is SDL's unknown key: returning here keeps it from matching a row that holds 0.
    if (key == 0) return 0;
    for (const SdlKey& k : kKeys)
        if (k.sdl == key || k.otherSdl == key) return k.key;
    return 0;
}

}  // namespace nubilo::device
