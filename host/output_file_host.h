// The few host calls an output file is made of; output_file.cpp and output_file_windows.cpp each
// give them, and output_file_steps.cpp builds the steps both hosts share on them.
#pragma once

#include <cstddef>
#include <cstdio>
#include <string>

namespace nubilo::host::detail {

// Where the folder part of a path ends (its last separator), or npos.
std::size_t LastSeparator(const std::string& path);

// Flushes what the stream holds to the disk itself; 0, or the errno value of the failure.
int SyncToDisk(std::FILE* stream);

// Puts temporary in target's place; false with the system's reason.
bool ReplaceTarget(const std::string& temporary, const std::string& target, std::string& reason);

void RemoveFile(const std::string& path);

}  // namespace nubilo::host::detail
