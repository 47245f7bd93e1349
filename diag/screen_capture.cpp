#include "diag/screen_capture.h"

#include "diag/log.h"
#include "platform/display_support.h"
#include "platform/gx.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>
#include <system_error>

namespace {

constexpr int kTgaHeaderSize = 18;

bool SizeFitsTga(std::int64_t width, std::int64_t height)
{
    return width > 0 && height > 0 && width <= kMaxTgaSide && height <= kMaxTgaSide;
}

// Integer arithmetic keeps the full channel value: 31 -> 255, 63 -> 255.
void Rgb565ToBgr(std::uint16_t pixel, std::uint8_t* out)
{
    const unsigned red = (pixel >> 11) & 0x1F;
    const unsigned green = (pixel >> 5) & 0x3F;
    const unsigned blue = pixel & 0x1F;
    out[0] = static_cast<std::uint8_t>(blue * 255 / 31);
    out[1] = static_cast<std::uint8_t>(green * 255 / 63);
    out[2] = static_cast<std::uint8_t>(red * 255 / 31);
}

std::string NextFreeCaptureName()
{
    char name[32];
    for (int number = 0; number <= 9999; ++number) {
        std::snprintf(name, sizeof name, "Nubilo_%04d.tga", number);
        std::error_code error;
        const bool taken = std::filesystem::exists(name, error);
        // A name whose state cannot be read is not taken over blindly.
        if (!taken && !error) return name;
    }
    return {};
}

}  // namespace

bool CaptureScreen(std::vector<std::uint8_t>& bgr)
{
    const GXDisplayProperties props = gDisplayProps;
    // Pixels are read back to back from the buffer's start, which only a packed RGB565
    // display gives.
    if (!IsDisplaySupported(props)) {
        LogMessage("Screen capture: the display is not packed RGB565\n");
        return false;
    }
    if (!SizeFitsTga(props.cxWidth, props.cyHeight)) {
        LogMessage("Screen capture: display size %ux%u does not fit a TGA file\n", props.cxWidth, props.cyHeight);
        return false;
    }
    const std::size_t count = static_cast<std::size_t>(props.cxWidth) * props.cyHeight;

    const auto* frame = static_cast<const std::uint8_t*>(GXBeginDraw());
    if (frame == nullptr) {
        GXEndDraw();
        LogMessage("Screen capture: no frame buffer to read\n");
        return false;
    }
    bgr.resize(count * 3);
    for (std::size_t i = 0; i < count; ++i) {
        std::uint16_t pixel;
        std::memcpy(&pixel, frame + i * 2, sizeof pixel);
        Rgb565ToBgr(pixel, bgr.data() + i * 3);
    }
    GXEndDraw();
    return true;
}

int WriteTga(const char* path, const void* pixels, int width, int height)
{
    if (path == nullptr || pixels == nullptr) {
        LogMessage("TGA: no file name or no pixels\n");
        return -1;
    }
    if (!SizeFitsTga(width, height)) {
        LogMessage("TGA: size %dx%d refused for %s (each side 1 to %d)\n", width, height, path, kMaxTgaSide);
        return -1;
    }
    std::FILE* file = std::fopen(path, "wb+");
    if (file == nullptr) {
        LogMessage("TGA: cannot create %s: %s\n", path, std::strerror(errno));
        return -1;
    }

    const std::uint8_t header[kTgaHeaderSize] = {
        0, 0, 2,  // no identifier, no colour map, uncompressed true-colour
        0, 0, 0, 0, 0,  // colour map: none
        0, 0, 0, 0,  // x and y origin
        static_cast<std::uint8_t>(width & 0xFF), static_cast<std::uint8_t>(width >> 8),
        static_cast<std::uint8_t>(height & 0xFF), static_cast<std::uint8_t>(height >> 8),
        24,  // bits per pixel
        0,   // no alpha; first stored row is the bottom row
    };
    bool written = std::fwrite(header, 1, sizeof header, file) == sizeof header;
    const std::size_t rowBytes = static_cast<std::size_t>(width) * 3;
    const auto* rows = static_cast<const std::uint8_t*>(pixels);
    for (int y = height - 1; written && y >= 0; --y)
        written = std::fwrite(rows + static_cast<std::size_t>(y) * rowBytes, 1, rowBytes, file) == rowBytes;
    const int writeError = errno;
    const int closed = std::fclose(file);
    if (!written || closed != 0) {
        LogMessage("TGA: writing %s failed: %s\n", path, std::strerror(!written ? writeError : errno));
        return closed != 0 ? closed : -1;
    }
    return 0;
}

void SaveScreenCapture(const char* path)
{
    std::vector<std::uint8_t> bgr;
    if (!CaptureScreen(bgr)) {
        LogMessage("Screen capture not saved\n");
        return;
    }
    std::string name = path != nullptr ? std::string(path) : NextFreeCaptureName();
    if (name.empty()) {
        LogMessage("Screen capture not saved: no free file name Nubilo_0000.tga to Nubilo_9999.tga\n");
        return;
    }
    if (WriteTga(name.c_str(), bgr.data(), static_cast<int>(gDisplayProps.cxWidth),
                 static_cast<int>(gDisplayProps.cyHeight)) != 0) {
        LogMessage("Screen capture not saved to %s\n", name.c_str());
        return;
    }
    LogMessage("Screen capture saved to %s\n", name.c_str());
}
