// Runs the nubilo executable as a user would, on the headless device, in a scratch directory.
#pragma once

#include "tests/support/png_reader.h"

#include <filesystem>
#include <map>
#include <string>
#include <sys/resource.h>
#include <sys/types.h>
#include <utility>
#include <vector>

namespace nubilo::test {

struct RunResult {
    int exitCode = -1;   // -1: did not exit normally
    std::string output;  // stdout and stderr together
};

struct ProgramOptions {
    std::filesystem::path workingDir;                   // the run's current directory
    std::filesystem::path runtimeDir;                   // XDG_RUNTIME_DIR; defaults to workingDir
    std::map<std::string, std::string> environment;     // NUBILO_* settings of the run; they replace inherited ones
    std::filesystem::path executable = NUBILO_EXECUTABLE;  // may be a copy or a link
    bool unprivileged = false;  // when started by root: run as the user nobody, whom permissions bind
    std::vector<std::pair<int, rlim_t>> limits = {};  // setrlimit resources and their soft and hard limits
    mode_t umask = 022;                          // the run's file-creation mask
    std::vector<std::string> arguments{};  // the command line after the program's name
};

inline constexpr unsigned kNobody = 65534;

// Runs a shell command as the user nobody (setpriv, no supplementary groups), as another local
// user would; true when it succeeded.
bool RunAsNobody(const std::string& command);

// Single-quoted for the shell.
std::string ShellQuoted(const std::string& text);

// Runs to the end. The device is headless unless the options say otherwise; the caller's
// display and NUBILO_* variables are not passed on.
RunResult RunProgram(const ProgramOptions& options);

// Starts without waiting; Wait collects the result.
pid_t StartProgram(const ProgramOptions& options, const std::filesystem::path& outputFile);
int WaitProgram(pid_t pid);

// Copies the executable into dir (as dir/nubilo), so a configuration file can sit beside it.
std::filesystem::path InstallExecutable(const std::filesystem::path& dir);

// The lines of text that hold needle.
int CountLinesWith(const std::string& text, const std::string& needle);

// Five steps, then a screenshot of the fifth frame and a close.
inline constexpr const char* kShortRun = "wait 5\nscreenshot shot.png\nclose\n";

// The exit button's top row is solid button colour; (0, 28, 255) is the default 0x00FF.
struct Rgb {
    int r, g, b;
};
// The colour of a screenshot's top-right pixel.
Rgb ButtonColour(const RgbImage& shot);

}  // namespace nubilo::test
