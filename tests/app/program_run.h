// Runs the nubilo executable as a user would, on the headless device, in a scratch directory.
#pragma once

#include <filesystem>
#include <map>
#include <string>
#include <sys/types.h>

namespace nubilo::test {

struct RunResult {
    int exitCode = -1;   // -1: did not exit normally
    std::string output;  // stdout and stderr together
};

// A fresh directory under the system temp folder, removed on destruction. It also serves as
// the run's XDG_RUNTIME_DIR, so concurrent tests never see each other as a running instance.
class ScratchDir {
public:
    ScratchDir();
    ~ScratchDir();
    ScratchDir(const ScratchDir&) = delete;
    ScratchDir& operator=(const ScratchDir&) = delete;

    const std::filesystem::path& Path() const { return mPath; }
    std::filesystem::path operator/(const std::string& name) const { return mPath / name; }
    void Write(const std::string& name, const std::string& text) const;
    std::string Read(const std::string& name) const;  // empty when missing
    bool Exists(const std::string& name) const;

private:
    std::filesystem::path mPath;
};

struct ProgramOptions {
    std::filesystem::path workingDir;                   // the run's current directory
    std::filesystem::path runtimeDir;                   // XDG_RUNTIME_DIR; defaults to workingDir
    std::map<std::string, std::string> environment;     // NUBILO_* settings of the run
    std::filesystem::path executable = NUBILO_EXECUTABLE;  // may be a copy or a link
    bool unprivileged = false;  // when started by root: run as the user nobody, whom permissions bind
};

inline constexpr unsigned kNobody = 65534;

// Runs to the end. The device is headless unless the options say otherwise; the caller's
// display and NUBILO_* variables are not passed on.
RunResult RunProgram(const ProgramOptions& options);

// Starts without waiting; Wait collects the result.
pid_t StartProgram(const ProgramOptions& options, const std::filesystem::path& outputFile);
int WaitProgram(pid_t pid);

std::string ReadFile(const std::filesystem::path& path);

// Copies the executable into dir (as dir/nubilo), so a configuration file can sit beside it.
std::filesystem::path InstallExecutable(const std::filesystem::path& dir);

// The lines of text that hold needle.
int CountLinesWith(const std::string& text, const std::string& needle);

}  // namespace nubilo::test
