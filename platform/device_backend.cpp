// The contract's defaults and the input it builds from plain messages, so every device sends
// the same pairs and key bits.
#include "platform/device_backend.h"

#include "platform/wide_text.h"

#include <cstdio>
#include <string>

namespace nubilo::platform {

bool IsShowableDisplay(const GXDisplayProperties& props)
{
    return props.cBPP == 16 && props.cbxPitch == 2 && props.cbyPitch > 0 && (props.ffFormat & kfDirect565) != 0;
}

void DeviceBackend::WindowCreated(std::u16string_view, bool) {}
void DeviceBackend::WindowShown(bool) {}
void DeviceBackend::WindowIcon(std::span<const IconPicture>) {}
void DeviceBackend::FramePresented(const std::uint8_t*, int, int, int) {}

int DeviceBackend::ShowMessageBox(HWND, std::u16string_view text, std::u16string_view caption)
{
    std::string line = "[";
    line.append(Utf16ToUtf8(caption)).append("] ").append(Utf16ToUtf8(text)).append("\n");
    std::fwrite(line.data(), 1, line.size(), stderr);
    std::fflush(stderr);
    return IDOK;
}

void QueuePen(UINT message, std::int64_t x, std::int64_t y)
{
    // The window covers the display exactly, so the pen never leaves it.
    const GXDisplayProperties& props = DisplayProperties();
    const auto clamp = [](std::int64_t v, std::uint32_t size) {
        const std::int64_t last = size > 0 ? static_cast<std::int64_t>(size) - 1 : 0;
        return static_cast<WORD>(v < 0 ? 0 : (v > last ? last : v));
    };
    QueueInput(message, 0, MAKELPARAM(clamp(x, props.cxWidth), clamp(y, props.cyHeight)));
}

void QueueActivation(bool active)
{
    QueueInput(WM_ACTIVATE, active ? WA_ACTIVE : WA_INACTIVE, 0);
    QueueInput(active ? WM_SETFOCUS : WM_KILLFOCUS, 0, 0);
}

// Key message bits: a repeat count of 1, bit 30 when the key was already down, bits 30 and 31
// on release.
void QueueKeyDown(WORD key, KeyModifiers modifiers, bool repeat)
{
    QueueInput(WM_KEYDOWN, key, repeat ? 0x40000001 : 1, modifiers);
}

void QueueKeyUp(WORD key, KeyModifiers modifiers)
{
    QueueInput(WM_KEYUP, key, static_cast<LPARAM>(0xC0000001u), modifiers);
}

void QueueKeyPress(WORD key, KeyModifiers modifiers)
{
    QueueKeyDown(key, modifiers);
    QueueKeyUp(key, modifiers);
}

}  // namespace nubilo::platform
