/*
 * Waits for child processes, files and text by polling against a steady clock, so a test cannot
 * hang on a program that never ends. WaitBounded does the work for whole runs, and RunBounded
 * hands it the process it has just started. The path and text waits serve a test that must act
 * while the program is still running.
 */
#include "bounded_run.h"

#include <algorithm>
#include <csignal>
#include <fstream>
#include <iterator>
#include <sys/resource.h>
#include <sys/wait.h>
#include <thread>
#include <vector>

namespace nubilo::test {

BoundedResult WaitBounded(pid_t pid, std::chrono::milliseconds bound)
{
    BoundedResult result;
    // To wait4 and kill, zero and negative ids mean groups of processes, so they must not get
    // through.
    if (pid <= 0) return result;
    const auto deadline = std::chrono::steady_clock::now() + bound;
    int status = 0;
    rusage usage{};
    for (;;) {
        // WNOHANG makes this return 0 while the child still runs.
        const pid_t got = wait4(pid, &status, WNOHANG, &usage);
        if (got == pid) break;
        // Nothing could be waited for, so the result keeps its defaults, with exit code -1.
        if (got < 0) return result;
        if (std::chrono::steady_clock::now() > deadline) {
            result.timedOut = true;
            kill(pid, SIGKILL);
            // This wait blocks until the child is gone, and fills status and usage for the code
            // below.
            wait4(pid, &status, 0, &usage);
            break;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    if (WIFEXITED(status)) result.exitCode = WEXITSTATUS(status);
    if (WIFSIGNALED(status)) result.signal = WTERMSIG(status);
    result.peakKiB = usage.ru_maxrss;
    // Seconds and microseconds are summed apart: 1 s + 2 s and 600000 + 700000 µs give 4.3.
    result.cpuSeconds = static_cast<double>(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
                        static_cast<double>(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
    return result;
}

BoundedResult RunBounded(const ProgramOptions& options, const std::filesystem::path& outputFile,
                         std::chrono::milliseconds bound)
{
    return WaitBounded(StartProgram(options, outputFile), bound);
}

bool WaitForPath(const std::filesystem::path& path, std::chrono::milliseconds bound)
{
    const auto deadline = std::chrono::steady_clock::now() + bound;
    std::error_code error;
    // symlink_status does not follow links, so a link whose target is missing counts as there. An
    // error counts as not there yet.
    while (!std::filesystem::exists(std::filesystem::symlink_status(path, error))) {
        if (std::chrono::steady_clock::now() > deadline) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return true;
}

bool WaitForText(const std::filesystem::path& path, const std::string& text, std::chrono::milliseconds bound)
{
    const auto deadline = std::chrono::steady_clock::now() + bound;
    for (;;) {
        // Opened afresh on each round: a file not there yet reads as empty, and later writes are
        // seen.
        std::ifstream in(path, std::ios::binary);
        const std::string held((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        if (held.find(text) != std::string::npos) return true;
        if (std::chrono::steady_clock::now() > deadline) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
}

std::string ListFolder(const std::filesystem::path& dir)
{
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(dir)) names.push_back(entry.path().filename().string());
    // Directory order is unspecified; sorting lets a test compare the whole string.
    std::sort(names.begin(), names.end());
    std::string out;
    for (const auto& n : names) out += (out.empty() ? "" : " ") + n;
    return out;
}

}  // namespace nubilo::test
