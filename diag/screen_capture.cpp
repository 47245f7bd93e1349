#include "diag/screen_capture.h"

#include "diag/log.h"
#include "platform/display_support.h"
#include "platform/gx.h"
#include "host/output_file.h"
#include "platform/rgb565.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <algorithm>
#include <new>
#include <string>

namespace {

constexpr int kTgaHeaderSize = 18;

bool SizeFitsTga(std::int64_t width, std::int64_t height)
{
    return width > 0 && height > 0 && width <= nubilo::diag::kMaxTgaSide && height <= nubilo::diag::kMaxTgaSide;
}

void Rgb565ToBgr(std::uint16_t pixel, std::uint8_t* out)
{
    const nubilo::platform::Rgb888 c = nubilo::platform::WidenRgb565(pixel);
    out[0] = c.b;
    out[1] = c.g;
    out[2] = c.r;
}

std::string CaptureName(unsigned number)
{
    char name[32];
    std::snprintf(name, sizeof name, "Nubilo_%04u.tga", number);
    return name;
}
constexpr unsigned kCaptureNames = 10000;

// The 18-byte header and the pixels, into an output that is then committed or abandoned.
bool WriteTgaBody(std::FILE* stream, const void* pixels, int width, int height)
{
    const std::uint8_t header[kTgaHeaderSize] = {
        0, 0, 2,  // no identifier, no colour map, uncompressed true-colour
        0, 0, 0, 0, 0,  // colour map: none
        0, 0, 0, 0,  // x and y origin
        static_cast<std::uint8_t>(width & 0xFF), static_cast<std::uint8_t>(width >> 8),
        static_cast<std::uint8_t>(height & 0xFF), static_cast<std::uint8_t>(height >> 8),
        24,  // bits per pixel
        0,   // no alpha; first stored row is the bottom row
    };
    const std::size_t pixelBytes = static_cast<std::size_t>(width) * static_cast<std::size_t>(height) * 3;
    return std::fwrite(header, 1, sizeof header, stream) == sizeof header &&
           std::fwrite(pixels, 1, pixelBytes, stream) == pixelBytes;
}

// A capture by F12: written whole, then put at the first free numbered name, claimed as it is
// put there. name is what it took, for the caller's line.
bool WriteNumberedTga(const void* pixels, int width, int height, std::string& name)
{
    nubilo::host::OutputFile file;
    std::string reason;
    if (!file.OpenInFolder(".", "Nubilo_capture.tga", reason)) {
        LogMessage("Screen capture not saved: cannot create a file in the current folder: %s\n", reason.c_str());
        return false;
    }
    if (!WriteTgaBody(file.Stream(), pixels, width, height)) {
        reason = std::strerror(errno);
        file.Abandon();
        LogMessage("Screen capture not saved: writing failed: %s\n", reason.c_str());
        return false;
    }
    if (file.CommitFirstFree(CaptureName, kCaptureNames, name, reason)) return true;
    if (reason == nubilo::host::kNoFreeNameReason)
        LogMessage("Screen capture not saved: no free file name Nubilo_0000.tga to Nubilo_9999.tga\n");
    else
        LogMessage("Screen capture not saved: writing failed: %s\n", reason.c_str());
    return false;
}

// The rows in reverse order, in place: the capture needs no second copy of the screen.
void ReverseRows(std::vector<std::uint8_t>& pixels, std::size_t rowBytes, std::size_t rows)
{
    for (std::size_t top = 0, bottom = rows - 1; top < bottom; ++top, --bottom)
        std::swap_ranges(pixels.begin() + static_cast<std::ptrdiff_t>(top * rowBytes),
                         pixels.begin() + static_cast<std::ptrdiff_t>((top + 1) * rowBytes),
                         pixels.begin() + static_cast<std::ptrdiff_t>(bottom * rowBytes));
}

}  // namespace

bool CaptureScreen(std::vector<std::uint8_t>& bgr)
{
    const GXDisplayProperties props = gDisplayProps;
    // Pixels are read back to back from the buffer's start, which only a packed RGB565
    // display gives.
    if (!IsDisplaySupported(props)) {
        LogMessage("Screen capture not saved: the display is not packed RGB565\n");
        return false;
    }
    if (!SizeFitsTga(props.cxWidth, props.cyHeight)) {
        LogMessage("Screen capture not saved: display size %ux%u does not fit a TGA file\n", props.cxWidth,
                   props.cyHeight);
        return false;
    }
    const std::size_t count = static_cast<std::size_t>(props.cxWidth) * props.cyHeight;
    // Taken before the frame buffer is: a capture that does not fit in memory costs the run
    // nothing but the capture.
    std::vector<std::uint8_t> pixels;
    try {
        pixels.resize(count * 3);
    } catch (const std::bad_alloc&) {
        LogMessage("Screen capture not saved: not enough memory for %ux%u pixels\n", props.cxWidth, props.cyHeight);
        return false;
    }

    const auto* frame = static_cast<const std::uint8_t*>(GXBeginDraw());
    if (frame == nullptr) {
        GXEndDraw();
        LogMessage("Screen capture not saved: no frame buffer to read\n");
        return false;
    }
    for (std::size_t i = 0; i < count; ++i) {
        std::uint16_t pixel;
        std::memcpy(&pixel, frame + i * 2, sizeof pixel);
        Rgb565ToBgr(pixel, pixels.data() + i * 3);
    }
    GXEndDraw();
    bgr.swap(pixels);
    return true;
}

int WriteTga(const char* path, const void* pixels, int width, int height)
{
    if (path == nullptr || pixels == nullptr) {
        LogMessage("TGA: no file name or no pixels\n");
        return -1;
    }
    if (!SizeFitsTga(width, height)) {
        LogMessage("TGA: size %dx%d refused for %s (each side 1 to %d)\n", width, height, path, nubilo::diag::kMaxTgaSide);
        return -1;
    }
    nubilo::host::OutputFile file;
    std::string reason;
    if (!file.Open(path, reason)) {
        LogMessage("TGA: cannot create %s: %s\n", path, reason.c_str());
        return -1;
    }

    if (!WriteTgaBody(file.Stream(), pixels, width, height)) {
        reason = std::strerror(errno);
        file.Abandon();
        LogMessage("TGA: writing %s failed: %s\n", path, reason.c_str());
        return -1;
    }
    if (!file.Commit(reason)) {
        LogMessage("TGA: writing %s failed: %s\n", path, reason.c_str());
        return -1;
    }
    return 0;
}

std::string nubilo::diag::SaveScreenCapture(const char* path)
{
    // A failure has said why in its one line already.
    std::vector<std::uint8_t> bgr;
    if (!CaptureScreen(bgr)) {
        nubilo::host::NoteMissingOutput();
        return {};
    }
    // The capture holds the top row first; the file's descriptor puts its first row at the
    // bottom, so the rows go in reverse.
    const auto width = static_cast<int>(gDisplayProps.cxWidth);
    const auto height = static_cast<int>(gDisplayProps.cyHeight);
    ReverseRows(bgr, static_cast<std::size_t>(width) * 3, static_cast<std::size_t>(height));
    std::string name;
    const bool saved = path != nullptr ? WriteTga(path, bgr.data(), width, height) == 0
                                       : WriteNumberedTga(bgr.data(), width, height, name);
    if (!saved) {
        if (path != nullptr) LogMessage("Screen capture not saved to %s\n", path);
        nubilo::host::NoteMissingOutput();
        return {};
    }
    if (path != nullptr) name = path;
    LogMessage("Screen capture saved to %s\n", name.c_str());
    return name;
}
