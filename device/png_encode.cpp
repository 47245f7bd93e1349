/*
 * Writes RGB pixels as a PNG to an open stream, with the encoder picked at compile time. Libpng
 * writes to the stream itself; in the browser a script function builds the whole picture in the
 * program's heap, and EncodePng then writes and frees it; other builds hand over to
 * EncodeStoredPng. The stream stays open for the caller, and reason is set only on failure.
 */
#include "device/png_encode.h"

#if NUBILO_HAVE_LIBPNG
#include <png.h>
#elif defined(__EMSCRIPTEN__)
#include <emscripten.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>

namespace {

// The browser build has no libpng, but the browser has a PNG encoder: a canvas's. Pixels go in
// opaque, so they come out as given.
// clang-format off
// The PNG's bytes in a buffer from malloc (its size at size), or null with the reason logged.
EM_JS(std::uint8_t*, nubilo_encode_png, (const std::uint8_t* rgb, int width, int height, std::int32_t* size), {
    try {
        const canvas = document.createElement('canvas');
        canvas.width = width;
        canvas.height = height;
        const context = canvas.getContext('2d', { alpha: false });
        const image = context.createImageData(width, height);
        const out = image.data;
        const pixels = width * height;
        // rgb arrives as a byte address into the heap, so j steps through it by 3 while the canvas
        // takes 4 bytes a pixel.
        for (let i = 0, j = rgb; i < pixels; ++i, j += 3) {
            out[4 * i] = HEAPU8[j];
            out[4 * i + 1] = HEAPU8[j + 1];
            out[4 * i + 2] = HEAPU8[j + 2];
            out[4 * i + 3] = 255;
        }
        context.putImageData(image, 0, 0);
        const url = canvas.toDataURL('image/png');
        // What follows the comma is base64; atob gives a string with one character per byte.
        const text = atob(url.substring(url.indexOf(',') + 1));
        const bytes = _malloc(text.length);
        if (!bytes) return 0;
        // HEAPU8 is named afresh after _malloc, because a growing heap replaces its views and a
        // reference kept from before could be stale.
        for (let i = 0; i < text.length; ++i) HEAPU8[bytes + i] = text.charCodeAt(i);
        // HEAP32 counts in 4-byte units, hence the byte address shifted by 2.
        HEAP32[size >> 2] = text.length;
        return bytes;
    } catch (e) {
        console.log('PNG encoder: ' + (e.message || e));
        return 0;
    }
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
    // The second 0 is the row stride: libpng then takes rows as packed, width * 3 bytes each.
    const bool written = png_image_write_to_stdio(&image, file, 0, rgb, 0, nullptr) != 0;
    if (!written) reason = image.message;
    png_image_free(&image);
    return written;
#elif defined(__EMSCRIPTEN__)
    if (width == 0 || height == 0 || width > 32767 || height > 32767) {
        reason = "the browser cannot encode a picture of this size";
        return false;
    }
    std::int32_t size = 0;
    std::uint8_t* png = nubilo_encode_png(rgb, static_cast<int>(width), static_cast<int>(height), &size);
    if (png == nullptr) {
        reason = "the browser's PNG encoder failed";
        return false;
    }
    const bool written = std::fwrite(png, 1, static_cast<std::size_t>(size), file) == static_cast<std::size_t>(size);
    // Read before free, which may change errno.
    const int fault = errno;
    std::free(png);
    if (!written) reason = std::strerror(fault);
    return written;
#else
    return EncodeStoredPng(file, rgb, width, height, reason);
#endif
}

}  // namespace nubilo::device
