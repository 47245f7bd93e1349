// The window's keys: SDL's keycodes and modifier state as the program's virtual keys and
// accelerator flags, read from the one key table.
#pragma once

#include "platform/win_types.h"

#include <SDL.h>

namespace nubilo::device {

// SDL's modifier state as accelerator flags (FCONTROL, FSHIFT, FALT), either side alike.
BYTE ModifiersOf(Uint16 mod);

// The virtual key of an SDL key, or 0 for keys the program has no use for.
WORD VirtualKeyOf(SDL_Keycode key);

}  // namespace nubilo::device
