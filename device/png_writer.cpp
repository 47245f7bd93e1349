#include "device/png_writer.h"

#include "host/message_text.h"
#include "device/png_encode.h"
#include "platform/device_backend.h"
#include "host/output_file.h"
#include "platform/rgb565.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <new>
#include <vector>

namespace nubilo::device {

using platform::DisplayProperties;
using platform::FrameBufferBytes;
using platform::FrameBufferOrigin;

namespace {

// One pixel as 8-bit RGB, by the display's format. Only RGB565 is ever drawn; the others are
// read plainly so a picture of an undriven display (all zeros: black) still comes out.
void ReadPixel(const GXDisplayProperties& props, const std::uint8_t* p, std::uint8_t* rgb)
{
    if (props.cBPP == 16) {
        const std::uint16_t v = static_cast<std::uint16_t>(p[0] | (p[1] << 8));
        const platform::Rgb888 c = platform::WidenRgb565(v);
        rgb[0] = c.r, rgb[1] = c.g, rgb[2] = c.b;
    } else if (props.cBPP == 24 || props.cBPP == 32) {
        rgb[0] = p[2], rgb[1] = p[1], rgb[2] = p[0];
    } else {
        rgb[0] = rgb[1] = rgb[2] = p[0];  // no palette to look in: the index as grey
    }
}

}  // namespace

bool WriteDisplayPng(const std::string& path, const GXDisplayProperties& props, std::span<const std::uint8_t> buffer,
                     std::size_t origin, std::string& error)
{
    const std::string shown = host::PrintablePath(path);
    const std::size_t w = props.cxWidth;
    const std::size_t h = props.cyHeight;
    const std::int64_t bytesPerPixel = props.cBPP > 0 ? (props.cBPP + 7) / 8 : 1;
    if (w == 0 || h == 0 || w > 0x7FFFFFFF / 3) {
        error = "cannot write " + shown + ": the display has no pixels";
        return false;
    }
    // Every pixel read must lie inside the buffer, whatever the pitches.
    const auto offset = [&](std::size_t x, std::size_t y) {
        return static_cast<std::int64_t>(origin) + static_cast<std::int64_t>(y) * props.cbyPitch +
               static_cast<std::int64_t>(x) * props.cbxPitch;
    };
    const std::int64_t corners[] = {offset(0, 0), offset(w - 1, 0), offset(0, h - 1), offset(w - 1, h - 1)};
    for (const std::int64_t c : corners) {
        if (c < 0 || c + bytesPerPixel > static_cast<std::int64_t>(buffer.size())) {
            error = "cannot write " + shown + ": the frame buffer does not hold the display";
            return false;
        }
    }

    // A picture that does not fit in memory costs the run nothing but the picture.
    std::vector<std::uint8_t> rgb;
    try {
        rgb.resize(w * h * 3);
    } catch (const std::bad_alloc&) {
        error = "cannot write " + shown + ": not enough memory for " + std::to_string(w) + "x" + std::to_string(h) +
                " pixels";
        return false;
    }
    for (std::size_t y = 0; y < h; ++y)
        for (std::size_t x = 0; x < w; ++x)
            ReadPixel(props, buffer.data() + offset(x, y), &rgb[(y * w + x) * 3]);

    host::OutputFile file;
    std::string reason;
    if (!file.Open(path, reason)) {
        error = "cannot write " + shown + ": " + reason;
        return false;
    }
    std::string message;
    const bool written = EncodePng(file.Stream(), rgb.data(), w, h, message);
    if (!written) {
        file.Abandon();
        error = "cannot write " + shown + ": " + message;
        return false;
    }
    if (!file.Commit(reason)) {
        error = "cannot write " + shown + ": " + reason;
        return false;
    }
    return true;
}

bool WriteFrameBufferPng(const std::string& path, std::string& error)
{
    return WriteDisplayPng(path, DisplayProperties(), FrameBufferBytes(), FrameBufferOrigin(), error);
}

}  // namespace nubilo::device
