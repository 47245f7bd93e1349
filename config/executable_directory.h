// The path of a file beside the running executable.
#pragma once

#include <cstddef>

namespace nubilo::config {

// The path buffer of the handheld: 259 bytes of path and the terminator.
inline constexpr std::size_t kPathBufferSize = 260;

enum class PathResult {
    Ok,
    NoModulePath,  // the executable's path is unknown or has no directory
    TooLong,       // the executable's path, or its directory and the file name together, do not fit the buffer
};

// Writes the executable's directory, byte for byte as the file system spells it, (with its trailing '/' or '\') followed by fileName into
// path. On failure path holds an empty string; nothing is ever written past the buffer.
PathResult PathBesideExecutable(const char* fileName, char (&path)[kPathBufferSize]);

}  // namespace nubilo::config
