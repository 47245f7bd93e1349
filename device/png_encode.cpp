#include "device/png_encode.h"

#if NUBILO_HAVE_LIBPNG
#include <png.h>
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
#else
    return EncodeStoredPng(file, rgb, width, height, reason);
#endif
}

}  // namespace nubilo::device
