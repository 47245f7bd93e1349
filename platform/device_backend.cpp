// The contract's defaults.
#include "platform/device_backend.h"

#include "platform/wide_text.h"

#include <cstdio>
#include <string>

namespace nubilo::platform {

// Row padding is accepted, since the row step need only be positive: 240 pixels with a pitch of
// 512 pass, a pitch of -480 does not.
bool IsShowableDisplay(const GXDisplayProperties& props)
{
    return props.cBPP == 16 && props.cbxPitch == 2 && props.cbyPitch > 0 && (props.ffFormat & kfDirect565) != 0;
}

void DeviceBackend::WindowCreated(std::u16string_view, bool) {}
void DeviceBackend::WindowShown(bool) {}
void DeviceBackend::WindowIcon(std::span<const IconPicture>) {}
void DeviceBackend::FramePresented(const std::uint8_t*, int, int, int) {}
void DeviceBackend::InputTaken(const MSG&, KeyModifiers) {}

// Does not wait for an answer: the line is built whole, written in one call and flushed, and IDOK
// is returned even if the write fails.
int DeviceBackend::ShowMessageBox(HWND, std::u16string_view text, std::u16string_view caption)
{
    std::string line = "[";
    line.append(Utf16ToUtf8(caption)).append("] ").append(Utf16ToUtf8(text)).append("\n");
    std::fwrite(line.data(), 1, line.size(), stderr);
    std::fflush(stderr);
    return IDOK;
}

}  // namespace nubilo::platform
