// Writes the program's icons into OUTDIR: icon_images.cpp (the 32x32 and 16x16 16-colour images
// of icon group 101 for the resource table), nubilo-SIZE.png for each SIZE given (the desktop
// entry's icons, full colour with rounded corners), nubilo.svg (the scalable one) and, with
// --window-icon, a full-colour picture of that size for the window beside icon group 101.
// Usage: make_icons OUTDIR [--window-icon SIZE] [SIZE...]
#include "icon/icon_art.h"

#include <png.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>

namespace {

using nubilo::icon::DrawDesktopIcon;
using nubilo::icon::DrawIcon;
using nubilo::icon::IndexedIcon;
using nubilo::icon::ReduceTo16Colours;

// pixels are 0xAARRGGBB.
bool WritePng(const std::string& path, const std::vector<std::uint32_t>& pixels, int size)
{
    std::FILE* file = std::fopen(path.c_str(), "wb");
    if (file == nullptr) return false;
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png != nullptr ? png_create_info_struct(png) : nullptr;
    if (info == nullptr || setjmp(png_jmpbuf(png))) {
        png_destroy_write_struct(&png, &info);
        std::fclose(file);
        return false;
    }
    png_init_io(png, file);
    png_set_IHDR(png, info, static_cast<png_uint_32>(size), static_cast<png_uint_32>(size), 8, PNG_COLOR_TYPE_RGBA,
                 PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    png_write_info(png, info);
    std::vector<png_byte> row(static_cast<std::size_t>(size) * 4);
    for (int y = 0; y < size; ++y) {
        for (int x = 0; x < size; ++x) {
            const std::uint32_t p = pixels[static_cast<std::size_t>(y) * size + x];
            png_byte* out = &row[static_cast<std::size_t>(x) * 4];
            out[0] = static_cast<png_byte>(p >> 16);
            out[1] = static_cast<png_byte>(p >> 8);
            out[2] = static_cast<png_byte>(p);
            out[3] = static_cast<png_byte>(p >> 24);
        }
        png_write_row(png, row.data());
    }
    png_write_end(png, nullptr);
    png_destroy_write_struct(&png, &info);
    return std::fclose(file) == 0;
}

void WriteImage(std::FILE* out, const IndexedIcon& icon, const char* name)
{
    std::fprintf(out, "constexpr std::uint32_t k%sPalette[16] = {", name);
    for (int i = 0; i < 16; ++i) std::fprintf(out, "%s0x%06X,", i % 8 == 0 ? "\n    " : " ", icon.palette[i]);
    std::fprintf(out, "\n};\nconstexpr std::uint8_t k%sPixels[%d] = {", name, icon.size * icon.size);
    for (std::size_t i = 0; i < icon.indices.size(); ++i)
        std::fprintf(out, "%s%u,", i % static_cast<std::size_t>(icon.size) == 0 ? "\n    " : "", icon.indices[i]);
    std::fprintf(out, "\n};\n");
}

// A size argument: 1 to 1024 pixels, or 0 with a message.
int ParseSize(const char* text)
{
    const int size = std::atoi(text);
    if (size >= 1 && size <= 1024 && std::to_string(size) == text) return size;
    std::fprintf(stderr, "make_icons: icon size %s: must be 1 to 1024 pixels\n", text);
    return 0;
}

}  // namespace

int main(int argc, char** argv)
{
    if (argc < 2) {
        std::fprintf(stderr, "usage: make_icons OUTDIR [--window-icon SIZE] [SIZE...]\n");
        return 2;
    }
    const std::string dir = argv[1];
    int windowSize = 0;
    std::vector<int> sizes;
    for (int i = 2; i < argc; ++i) {
        const bool window = std::string(argv[i]) == "--window-icon" && i + 1 < argc;
        const int size = ParseSize(argv[window ? ++i : i]);
        if (size == 0) return 2;
        (window ? windowSize : sizes.emplace_back()) = size;
    }
    const IndexedIcon large = ReduceTo16Colours(DrawIcon(32), 32);
    const IndexedIcon small = ReduceTo16Colours(DrawIcon(16), 16);

    const std::string source = dir + "/icon_images.cpp";
    std::FILE* out = std::fopen(source.c_str(), "w");
    if (out == nullptr) {
        std::perror(source.c_str());
        return 1;
    }
    std::fprintf(out, "// Made by icon/make_icons; do not edit.\n#include \"app/icon_images.h\"\n\nnamespace {\n");
    WriteImage(out, large, "Large");
    WriteImage(out, small, "Small");
    // The window's picture; a build without one still defines the array, with a count of 0.
    const int side = windowSize > 0 ? windowSize : 1;
    const std::vector<std::uint32_t> window = windowSize > 0 ? DrawDesktopIcon(windowSize) : std::vector<std::uint32_t>(1);
    std::fprintf(out, "constexpr std::uint32_t kWindowPixels[%zu] = {", window.size());
    for (std::size_t i = 0; i < window.size(); ++i)
        std::fprintf(out, "%s0x%08X,", i % 8 == 0 ? "\n    " : " ", static_cast<unsigned>(window[i]));
    std::fprintf(out, "\n};\n}  // namespace\n\nconst nubilo::platform::IconImage kProgramIconImages[2] = {\n");
    std::fprintf(out, "    {32, 32, %d, kLargePixels, kLargePalette},\n", large.colours);
    std::fprintf(out, "    {16, 16, %d, kSmallPixels, kSmallPalette},\n};\n", small.colours);
    std::fprintf(out, "const nubilo::platform::IconPicture kProgramIconPictures[1] = {{%d, %d, kWindowPixels}};\n", side, side);
    std::fprintf(out, "const std::size_t kProgramIconPictureCount = %d;\n", windowSize > 0 ? 1 : 0);
    if (std::fclose(out) != 0) {
        std::perror(source.c_str());
        return 1;
    }
    for (const int size : sizes) {
        const std::string path = dir + "/nubilo-" + std::to_string(size) + ".png";
        if (!WritePng(path, DrawDesktopIcon(size), size)) {
            std::fprintf(stderr, "make_icons: cannot write %s\n", path.c_str());
            return 1;
        }
    }
    const std::string svgPath = dir + "/nubilo.svg";
    std::FILE* svg = std::fopen(svgPath.c_str(), "w");
    const std::string text = nubilo::icon::DrawSvgIcon();
    if (svg == nullptr || std::fwrite(text.data(), 1, text.size(), svg) != text.size() || std::fclose(svg) != 0) {
        std::fprintf(stderr, "make_icons: cannot write %s\n", svgPath.c_str());
        return 1;
    }
    return 0;
}
