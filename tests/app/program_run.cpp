/*
 * Runs the program under test in a child process with a controlled environment and collects its
 * exit code and output. RunProgram chains the steps: StartProgram forks and executes, WaitProgram
 * reaps the child, and the output file is read only after that, so it is complete. Setup failures
 * inside the child end it with codes 124 to 127 and a message in the same output. The remaining
 * helpers quote and run shell commands as another user and inspect output text or screenshots.
 */
#include "program_run.h"

#include "tests/support/file_text.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <grp.h>
#include <sstream>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

extern char** environ;

namespace nubilo::test {
namespace {

// Starts from the caller's environment minus the display and NUBILO_ variables, so the caller's
// desktop and settings cannot change a run. Unless the options name a device, the run is headless.
std::vector<std::string> BuildEnvironment(const ProgramOptions& options)
{
    std::vector<std::string> env;
    for (char** e = environ; *e != nullptr; ++e) {
        const std::string entry = *e;
        if (entry.rfind("NUBILO_", 0) == 0 || entry.rfind("DISPLAY=", 0) == 0 ||
            entry.rfind("WAYLAND_DISPLAY=", 0) == 0 || entry.rfind("XDG_RUNTIME_DIR=", 0) == 0)
            continue;
        // A variable the options set replaces the inherited one.
        const std::size_t equals = entry.find('=');
        if (equals != std::string::npos && options.environment.count(entry.substr(0, equals)) != 0) continue;
        env.push_back(entry);
    }
    const auto runtime = options.runtimeDir.empty() ? options.workingDir : options.runtimeDir;
    env.push_back("XDG_RUNTIME_DIR=" + runtime.string());
    if (options.environment.find("NUBILO_DEVICE") == options.environment.end())
        env.push_back("NUBILO_DEVICE=headless");
    for (const auto& [name, value] : options.environment) env.push_back(name + "=" + value);
    return env;
}

}  // namespace

std::filesystem::path InstallExecutable(const std::filesystem::path& dir)
{
    const auto target = dir / "nubilo";
    std::filesystem::copy_file(NUBILO_EXECUTABLE, target, std::filesystem::copy_options::overwrite_existing);
    return target;
}

// Counts lines, not occurrences: "a a\nb\na" with needle "a" gives 2.
int CountLinesWith(const std::string& text, const std::string& needle)
{
    int count = 0;
    std::istringstream lines(text);
    for (std::string line; std::getline(lines, line);)
        if (line.find(needle) != std::string::npos) ++count;
    return count;
}

pid_t StartProgram(const ProgramOptions& options, const std::filesystem::path& outputFile)
{
    // envp and argv point into these strings, which must stay alive and unchanged until execve.
    const std::vector<std::string> env = BuildEnvironment(options);
    std::vector<char*> envp;
    for (const auto& e : env) envp.push_back(const_cast<char*>(e.c_str()));
    envp.push_back(nullptr);
    const std::string exe = options.executable.string();
    const std::string dir = options.workingDir.string();
    const std::string out = outputFile.string();
    std::vector<char*> argv{const_cast<char*>(exe.c_str())};
    for (const auto& a : options.arguments) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);

    const pid_t pid = fork();
    if (pid == 0) {
        // Opened before privileges are dropped, so the run can write its output even where its
        // user could not open the file.
        const int fd = open(out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        if (fd >= 0) {
            dup2(fd, 1);
            // Both streams share one file offset, so their writes follow each other instead of
            // overwriting.
            dup2(fd, 2);
            close(fd);
        }
        const int nullIn = open("/dev/null", O_RDONLY);
        if (nullIn >= 0) dup2(nullIn, 0);
        // A run that never starts says why in its output, not only by its exit code.
        if (options.unprivileged && geteuid() == 0) {
            // The user id goes last: after setuid the process may no longer change its groups.
            if (setgroups(0, nullptr) != 0 || setgid(kNobody) != 0 || setuid(kNobody) != 0) {
                dprintf(2, "program_run: cannot become nobody: %s\n", std::strerror(errno));
                _exit(125);
            }
        }
        for (const auto& [resource, limit] : options.limits) {
            // Lowering the hard limit too keeps an unprivileged program from raising its soft
            // limit again.
            const rlimit both{limit, limit};
            if (setrlimit(resource, &both) != 0) {
                dprintf(2, "program_run: cannot set limit %d: %s\n", resource, std::strerror(errno));
                _exit(124);
            }
        }
        umask(options.umask);
        // Entered with the final user's rights; a relative executable path is resolved from here.
        if (chdir(dir.c_str()) != 0) {
            dprintf(2, "program_run: cannot enter %s: %s\n", dir.c_str(), std::strerror(errno));
            _exit(126);
        }
        execve(exe.c_str(), argv.data(), envp.data());
        dprintf(2, "program_run: cannot start %s: %s\n", exe.c_str(), std::strerror(errno));
        _exit(127);
    }
    return pid;
}

std::string ShellQuoted(const std::string& text)
{
    std::string out = "'";
    // A single quote closes the string, adds an escaped quote and reopens it: it's becomes
    // 'it'\''s'.
    for (const char c : text) out += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return out + "'";
}

bool RunAsNobody(const std::string& command)
{
    // Two shells parse this line; quoting hands the command intact to the inner one.
    const std::string line = "setpriv --reuid=" + std::to_string(kNobody) + " --regid=" + std::to_string(kNobody) +
                             " --clear-groups -- sh -c " + ShellQuoted(command);
    const int status = std::system(line.c_str());
    return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

int WaitProgram(pid_t pid)
{
    int status = 0;
    if (waitpid(pid, &status, 0) != pid) return -1;
    // Death by a signal has no exit code and gives -1.
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

RunResult RunProgram(const ProgramOptions& options)
{
    char outputName[] = "/tmp/nubilo-output-XXXXXX";
    const int fd = mkstemp(outputName);
    // Only the reserved name is needed, as the child opens the file itself.
    if (fd >= 0) close(fd);
    RunResult result;
    result.exitCode = WaitProgram(StartProgram(options, outputName));
    result.output = ReadFile(outputName);
    std::remove(outputName);
    return result;
}

Rgb ButtonColour(const RgbImage& shot)
{
    const unsigned char* p = shot.At(shot.width - 1, 0);
    return {p[0], p[1], p[2]};
}

}  // namespace nubilo::test
