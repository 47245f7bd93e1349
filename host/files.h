// The few file-system questions the layer above asks, with paths as UTF-8 bytes. The Windows
// side (host_files_windows.cpp) turns them into UTF-16 for the wide calls, so any folder name
// works; elsewhere the bytes go to the system as they are.
#pragma once

#include <cstdio>
#include <string>

namespace nubilo::host {

// Opens a file with fopen's modes.
std::FILE* OpenFile(const std::string& path, const char* mode);

// Opens a regular file for reading without blocking on it: a FIFO, a folder or a special file at
// the path is refused like a missing file (nullptr).
std::FILE* OpenRegularFileForReading(const std::string& path);

bool FileExists(const std::string& path);

// True when both paths name the same existing file, by whatever names.
bool SameFile(const std::string& a, const std::string& b);

// True when the path names the running program's own image, even after its file was replaced.
bool IsRunningImage(const std::string& path);

}  // namespace nubilo::host
