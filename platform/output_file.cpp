/*
 * Writes a file under a temporary name and renames it into place when finished. Open settles the
 * real target, creates the temporary and leaves a stream to write through; Commit or Abandon ends
 * the cycle, after which Open can start another. A non-empty mTemporary marks a file still to be
 * removed, which Open and the destructor do through Abandon. The flag for missing outputs is
 * separate, process-wide state that OutputFile does not touch.
 */
#include "platform/output_file.h"

#include <atomic>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace nubilo::platform {
namespace {

bool gOutputMissing = false;

// "a.txt" gives ".", "/a.txt" gives "/" and "/tmp/a.txt" gives "/tmp".
std::string Folder(const std::string& path)
{
    const std::size_t slash = path.rfind('/');
    if (slash == std::string::npos) return ".";
    return slash == 0 ? "/" : path.substr(0, slash);
}

std::string BaseName(const std::string& path)
{
    const std::size_t slash = path.rfind('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

// The target as it will be replaced: itself, or the regular file a symbolic link names (the
// link stays a link). Empty with a reason when it is anything but a regular file.
bool ResolveTarget(const std::string& path, std::string& target, std::string& reason)
{
    struct stat info{};
    if (lstat(path.c_str(), &info) != 0) {
        if (errno != ENOENT) {
            reason = std::strerror(errno);
            return false;
        }
        target = path;  // a new file
        return true;
    }
    const bool link = S_ISLNK(info.st_mode);
    // lstat described the link itself; stat overwrites info with what it points to, so the type
    // check below judges that. A dangling link fails here instead of counting as a new file.
    if (link && stat(path.c_str(), &info) != 0) {
        reason = std::strerror(errno);
        return false;
    }
    if (!S_ISREG(info.st_mode)) {
        reason = S_ISDIR(info.st_mode) ? std::strerror(EISDIR) : "not a regular file";
        return false;
    }
    if (!link) {
        target = path;
        return true;
    }
    // The resolved path is needed because a rename onto the link's own name would replace the
    // link. realpath allocates the result, hence the free below.
    char* real = realpath(path.c_str(), nullptr);
    if (real == nullptr) {
        reason = std::strerror(errno);
        return false;
    }
    target = real;
    std::free(real);
    return true;
}

}  // namespace

OutputFile::~OutputFile() { Abandon(); }

bool OutputFile::Open(const std::string& path, std::string& reason)
{
    Abandon();
    if (path.empty()) {
        reason = std::strerror(ENOENT);
        return false;
    }
    std::string target;
    if (!ResolveTarget(path, target, reason)) return false;

    // A name no other writer uses: the process and a count, created exclusively; mode 0666
    // less the umask, as the file would have had when created directly.
    static std::atomic<unsigned> counter{0};
    // In process 42 the target "/tmp/a.txt" can give "/tmp/.a.txt.42.0.tmp". Staying in the
    // target's folder matters because rename cannot cross file systems.
    const std::string stem = Folder(target) + "/." + BaseName(target) + "." + std::to_string(getpid()) + ".";
    int fd = -1;
    std::string temporary;
    for (int attempt = 0; attempt < 100 && fd < 0; ++attempt) {
        temporary = stem + std::to_string(counter++) + ".tmp";
        fd = open(temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0666);
        // Only a name already taken is worth another try; any other error ends the loop with errno
        // intact for the reason.
        if (fd < 0 && errno != EEXIST) break;
    }
    if (fd < 0) {
        reason = std::strerror(errno);
        return false;
    }
    // A file that was there keeps its permissions.
    struct stat old{};
    if (stat(target.c_str(), &old) == 0) (void)fchmod(fd, old.st_mode & 07777);
    mStream = fdopen(fd, "wb");
    if (mStream == nullptr) {
        reason = std::strerror(errno);
        // A failed fdopen leaves the descriptor with this function. The reason is taken first,
        // since close may change errno.
        close(fd);
        unlink(temporary.c_str());
        return false;
    }
    mTemporary = temporary;
    mTarget = target;
    return true;
}

bool OutputFile::Commit(std::string& reason)
{
    if (mStream == nullptr) {
        reason = std::strerror(EBADF);
        return false;
    }
    int error = 0;
    if (std::fflush(mStream) != 0 || std::ferror(mStream)) error = errno != 0 ? errno : EIO;
    if (error == 0 && fsync(fileno(mStream)) != 0) error = errno;
    // Closed even after an error, to release the stream; the first error is the one reported.
    const bool closed = std::fclose(mStream) == 0;
    mStream = nullptr;
    if (error == 0 && !closed) error = errno != 0 ? errno : EIO;
    if (error == 0 && rename(mTemporary.c_str(), mTarget.c_str()) != 0) error = errno;
    if (error != 0) {
        unlink(mTemporary.c_str());
        mTemporary.clear();
        reason = std::strerror(error);
        return false;
    }
    // With the name cleared, a later Abandon has nothing to unlink.
    mTemporary.clear();
    return true;
}

void OutputFile::Abandon()
{
    if (mStream != nullptr) {
        std::fclose(mStream);
        mStream = nullptr;
    }
    if (!mTemporary.empty()) {
        unlink(mTemporary.c_str());
        mTemporary.clear();
    }
}

void NoteMissingOutput() { gOutputMissing = true; }
bool AnyOutputMissing() { return gOutputMissing; }
void ResetMissingOutputs() { gOutputMissing = false; }

}  // namespace nubilo::platform
