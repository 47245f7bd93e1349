// Reads what xwd saves of an X window (or the whole screen), so a test can check the pixels a
// window really shows: 24- and 32-bit true-colour pictures only.
#pragma once

#include "tests/support/png_reader.h"

#include <string>

namespace nubilo::test {

// False when the file is missing or is no true-colour XWD picture of 24 or 32 bits a pixel.
bool ReadXwd(const std::string& path, RgbImage& image);

}  // namespace nubilo::test
