/*
 * Decodes through libpng's simplified API in two steps: the header gives the size for the buffer,
 * then the pixels arrive converted to RGB.
 */
#include "tests/support/png_reader.h"

#include <png.h>

namespace nubilo::test {

bool ReadPng(const std::string& path, RgbImage& image)
{
    png_image png{};
    png.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_file(&png, path.c_str())) return false;
    png.format = PNG_FORMAT_RGB;
    // Uses the format set above as well as the size: 240 by 320 takes 240 * 320 * 3 = 230400
    // bytes.
    image.rgb.resize(PNG_IMAGE_SIZE(png));
    // The row stride of 0 means rows without padding, as At() indexes them.
    if (!png_image_finish_read(&png, nullptr, image.rgb.data(), 0, nullptr)) {
        png_image_free(&png);
        return false;
    }
    image.width = static_cast<int>(png.width);
    image.height = static_cast<int>(png.height);
    return true;
}

}  // namespace nubilo::test
