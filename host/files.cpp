/*
 * Opens and compares files by POSIX calls; the stat-based queries follow symbolic links and answer
 * false when stat fails.
 */
#include "host/files.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace nubilo::host {

std::FILE* OpenFile(const std::string& path, const char* mode) { return std::fopen(path.c_str(), mode); }

std::FILE* OpenRegularFileForReading(const std::string& path)
{
    // Without O_NONBLOCK, opening a FIFO would wait for a writer; the type is checked afterwards
    // on the descriptor, so it describes the file actually opened.
    const int fd = open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
    if (fd < 0) return nullptr;
    struct stat status {};
    std::FILE* file = nullptr;
    if (fstat(fd, &status) == 0 && S_ISREG(status.st_mode)) file = fdopen(fd, "rb");
    // fdopen takes over the descriptor only when it succeeds.
    if (file == nullptr) close(fd);
    return file;
}

bool FileExists(const std::string& path)
{
    struct stat info{};
    return stat(path.c_str(), &info) == 0;
}

bool SameFile(const std::string& a, const std::string& b)
{
    struct stat sa{};
    struct stat sb{};
    // Inode numbers are unique only within one device, so both must match.
    return stat(a.c_str(), &sa) == 0 && stat(b.c_str(), &sb) == 0 && sa.st_dev == sb.st_dev && sa.st_ino == sb.st_ino;
}

// The kernel's link reaches the running image even after its file was deleted or replaced.
bool IsRunningImage(const std::string& path) { return SameFile(path, "/proc/self/exe"); }

}  // namespace nubilo::host
