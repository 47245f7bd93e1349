// The program's copy of the display's properties and the one display it can drive.
#pragma once

#include "platform/gx.h"

// Taken once at start-up, before the window exists; never refreshed.
extern GXDisplayProperties gDisplayProps;

// True for 16-bit RGB565 with pixels and rows back to back (no gaps).
bool IsDisplaySupported();
bool IsDisplaySupported(const GXDisplayProperties& props);
