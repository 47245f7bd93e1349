#include "device/png_encode.h"

#if NUBILO_HAVE_LIBPNG
#include <png.h>
#elif defined(__EMSCRIPTEN__)
#include <emscripten.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>

#include <vector>

namespace {

// The browser build has no libpng, but the browser has a PNG encoder: a canvas's, on the page
// (web/nubilo_program.js hands the pixels over, from a worker too). Pixels go in opaque, so they
// come out as given. The program waits for it as for a dialog.
// clang-format off
// The PNG's size, its bytes kept for nubilo_take_png; -1 with the reason logged.
EM_ASYNC_JS(std::int32_t, nubilo_encode_png, (const std::uint8_t* rgb, int width, int height), {
    try {
        Module.nubiloPng = await Module.nubilo.encodePng(HEAPU8.subarray(rgb, rgb + width * height * 3), width, height);
        return Module.nubiloPng.length;
    } catch (e) {
        console.log('PNG encoder: ' + (e.message || e));
        return -1;
    }
});
EM_JS(void, nubilo_take_png, (std::uint8_t* out), {
    HEAPU8.set(Module.nubiloPng, out);
    Module.nubiloPng = null;
});
// clang-format on

}  // namespace
#endif

namespace nubilo::device {

bool EncodePng(std::FILE* file, const std::uint8_t* rgb, std::size_t width, std::size_t height, std::string& reason)
{
#if NUBILO_HAVE_LIBPNG
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    image.width = static_cast<png_uint_32>(width);
    image.height = static_cast<png_uint_32>(height);
    image.format = PNG_FORMAT_RGB;
    const bool written = png_image_write_to_stdio(&image, file, 0, rgb, 0, nullptr) != 0;
    if (!written) reason = image.message;
    png_image_free(&image);
    return written;
#elif defined(__EMSCRIPTEN__)
    if (width == 0 || height == 0 || width > 32767 || height > 32767) {
        reason = "the browser cannot encode a picture of this size";
        return false;
    }
    const std::int32_t size = nubilo_encode_png(rgb, static_cast<int>(width), static_cast<int>(height));
    if (size < 0) {
        reason = "the browser's PNG encoder failed";
        return false;
    }
    std::vector<std::uint8_t> png(static_cast<std::size_t>(size));
    nubilo_take_png(png.data());
    const bool written = std::fwrite(png.data(), 1, png.size(), file) == png.size();
    if (!written) reason = std::strerror(errno);
    return written;
#else
    return EncodeStoredPng(file, rgb, width, height, reason);
#endif
}

}  // namespace nubilo::device
