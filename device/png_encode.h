// The PNG encoder behind WriteDisplayPng: libpng on the desktop (png_encode.cpp), a small
// writer of uncompressed PNG in the browser build, which has no libpng (web/png_encode_stored.cpp).
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>

namespace nubilo::device {

// Writes width x height pixels of 8-bit RGB, top row first, as a PNG file to file. False with a
// one-line reason when the encoder or the stream fails.
bool EncodePng(std::FILE* file, const std::uint8_t* rgb, std::size_t width, std::size_t height, std::string& reason);

}  // namespace nubilo::device
