// Saving what is on the display: the RGB565 frame buffer as 24-bit pixels, written as an
// uncompressed true-colour TGA file.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace nubilo::diag {
// Largest width or height a TGA header holds (its 16-bit fields are read as signed).
inline constexpr int kMaxTgaSide = 32767;
}  // namespace nubilo::diag

// Fills bgr with cxWidth x cyHeight pixels of gDisplayProps, three bytes each (blue, green, red),
// top row first, left to right. Each channel is value x 255 / channel maximum, rounded down.
// False, with bgr unchanged and one line on the debugger output, when the display is not packed RGB565, its size
// does not fit a TGA file, there is no memory for the pixels, or there is no frame buffer.
bool CaptureScreen(std::vector<std::uint8_t>& bgr);

// Writes the 18-byte header of a 24-bit TGA with image descriptor 0, then width x height x 3
// pixel bytes exactly as given; with that descriptor the first given row is the picture's
// bottom row. The file is written whole or not at all (see host/output_file.h). Returns 0
// on success. Refuses sizes outside 1..32767 and reports a path that is not a regular file, a
// file that cannot be created or a failed write with a nonzero result and a line on the
// debugger output.
int WriteTga(const char* path, const void* pixels, int width, int height);

// Captures the screen and writes it to path, or, when path is null, to the first free name
// Nubilo_0000.tga, Nubilo_0001.tga, ... in the current directory, free meaning that nothing at
// all has that name, not even a dangling link. Names the file written (or
// the failure) on the debugger output; a capture not saved counts as a missing output (the
// program's exit code says so). The rows go bottom row first, so the file shows the screen the
// right way up. Returns the name written, empty when nothing was. Fits
// nubilo::device::CaptureRequestHandler.
namespace nubilo::diag {
std::string SaveScreenCapture(const char* path);
}  // namespace nubilo::diag
