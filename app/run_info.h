// The run report written at the end of every run and on a display the program cannot drive.
#pragma once

#include "platform/win_types.h"

#include <cstddef>
#include <cstdint>
#include <string>

namespace nubilo::app {
inline constexpr std::size_t kDisplayFlagsTextSize = 256;  // the longest text has 84 characters
}

// Names of the known format flags of flags, each followed by one blank; empty when none is set.
void DescribeDisplayFlags(std::uint32_t flags, WCHAR* text, std::size_t capacity);

// The program's version from its version record, or "Unknown Version" (result false).
bool GetVersionString(std::u16string& version);

namespace nubilo::app {
// The report's text for the given figures and gDisplayProps, as written to the file.
std::string FormatRunInfo(float totalTime, int frames);
}  // namespace nubilo::app

// Writes the report to fileName (no folder: the current directory). A report that cannot be
// written is logged to the debug output; the caller goes on either way.
void WriteRunInfo(const WCHAR* fileName, float totalTime, int frames);
