// Whole-program runs that may not end by themselves: waited for within a time bound, ended by
// their own process id when they overrun, with the way they ended and their peak memory.
#pragma once

#include "program_run.h"

#include <chrono>
#include <filesystem>
#include <string>
#include <sys/types.h>

namespace nubilo::test {

struct BoundedResult {
    bool timedOut = false;  // overran the bound and was killed
    int exitCode = -1;      // -1: did not exit normally
    int signal = 0;         // the signal that ended it, if one did
    long peakKiB = 0;       // the largest resident size it reached
    double cpuSeconds = 0;  // processor time it used, user and system
};

inline constexpr std::chrono::seconds kRunBound{60};

// Waits for pid; past the bound it is killed (SIGKILL, by its id) and reaped.
BoundedResult WaitBounded(pid_t pid, std::chrono::milliseconds bound = kRunBound);

// Starts the program with its output in dir/output.txt and waits for it within the bound.
BoundedResult RunBounded(const ProgramOptions& options, const std::filesystem::path& outputFile,
                         std::chrono::milliseconds bound = kRunBound);

// Polls until the path exists, up to the bound.
bool WaitForPath(const std::filesystem::path& path, std::chrono::milliseconds bound = kRunBound);

// Polls until the file holds the text, up to the bound.
bool WaitForText(const std::filesystem::path& path, const std::string& text, std::chrono::milliseconds bound = kRunBound);

// The lock and socket of a running instance in a runtime folder.
inline constexpr const char* kInstanceSocket = "nubilo-QUORIN.sock";
inline constexpr const char* kInstanceLock = "nubilo-QUORIN.lock";

// The files of a folder, by name, sorted.
std::string ListFolder(const std::filesystem::path& dir);

}  // namespace nubilo::test
