// Direct frame-buffer access: the seven display calls the program makes.
#pragma once

#include "platform/win_types.h"

#include <cstdint>

struct GXDisplayProperties {
    std::uint32_t cxWidth;   // pixels
    std::uint32_t cyHeight;  // pixels
    std::int32_t cbxPitch;   // byte step to the pixel on the right
    std::int32_t cbyPitch;   // byte step to the pixel below
    std::int32_t cBPP;       // bits per pixel
    std::uint32_t ffFormat;  // format flags below
};

inline constexpr std::uint32_t kfLandscape = 0x8;
inline constexpr std::uint32_t kfPalette = 0x10;
inline constexpr std::uint32_t kfDirect = 0x20;
inline constexpr std::uint32_t kfDirect555 = 0x40;
inline constexpr std::uint32_t kfDirect565 = 0x80;
inline constexpr std::uint32_t kfDirect888 = 0x100;
inline constexpr std::uint32_t kfDirectInverted = 0x400;

inline constexpr DWORD GX_FULLSCREEN = 1;

GXDisplayProperties GXGetDisplayProperties();
int GXOpenDisplay(HWND window, DWORD flags);
int GXCloseDisplay();
void* GXBeginDraw();
int GXEndDraw();
int GXSuspend();
int GXResume();
