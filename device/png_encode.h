// The PNG encoder behind WriteDisplayPng: libpng where the build has it (the desktop's), the
// browser's own in the browser build, else a small writer of uncompressed PNG.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>

namespace nubilo::device {

// Writes width x height pixels of 8-bit RGB, top row first, as a PNG file to file. False with a
// one-line reason when the encoder or the stream fails.
bool EncodePng(std::FILE* file, const std::uint8_t* rgb, std::size_t width, std::size_t height, std::string& reason);

// The same without compression, whatever the build has.
bool EncodeStoredPng(std::FILE* file, const std::uint8_t* rgb, std::size_t width, std::size_t height,
                     std::string& reason);

}  // namespace nubilo::device
