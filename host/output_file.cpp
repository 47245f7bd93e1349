#include "host/output_file.h"
#include "host/output_file_host.h"

#include <atomic>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace nubilo::host {
namespace {

// As many links as the kernel follows in one path before it gives up.
constexpr int kMaxLinkHops = 40;

std::string Folder(const std::string& path)
{
    const std::size_t slash = path.rfind('/');
    if (slash == std::string::npos) return ".";
    return slash == 0 ? "/" : path.substr(0, slash);
}

// The name as it will be replaced: itself when nothing or a regular file is there, or, link by
// link, what the user's own links name. Each link is opened without following and judged by
// the owner of that very link, so the link read is the link checked.
bool ResolveTarget(const std::string& path, std::string& target, std::string& reason)
{
    std::string current = path;
    for (int hop = 0; hop <= kMaxLinkHops; ++hop) {
        const int fd = open(current.c_str(), O_PATH | O_NOFOLLOW | O_CLOEXEC);
        if (fd < 0) {
            if (errno != ENOENT) {
                reason = std::strerror(errno);
                return false;
            }
            target = current;  // a new file
            return true;
        }
        struct stat info{};
        if (fstat(fd, &info) != 0) {
            reason = std::strerror(errno);
            close(fd);
            return false;
        }
        if (!S_ISLNK(info.st_mode)) {
            close(fd);
            if (!S_ISREG(info.st_mode)) {
                reason = S_ISDIR(info.st_mode) ? std::strerror(EISDIR) : "not a regular file";
                return false;
            }
            target = current;
            return true;
        }
        if (info.st_uid != geteuid()) {
            close(fd);
            reason = kForeignLinkReason;
            return false;
        }
        std::string text(PATH_MAX, '\0');
        const ssize_t length = readlinkat(fd, "", text.data(), text.size());
        const int error = errno;
        close(fd);
        if (length < 0 || static_cast<std::size_t>(length) >= text.size()) {
            reason = std::strerror(length < 0 ? error : ENAMETOOLONG);
            return false;
        }
        text.resize(static_cast<std::size_t>(length));
        current = !text.empty() && text.front() == '/' ? text : Folder(current) + "/" + text;
    }
    reason = std::strerror(ELOOP);
    return false;
}

}  // namespace

bool NameTaken(const std::string& path)
{
    struct stat info{};
    return lstat(path.c_str(), &info) == 0 || errno != ENOENT;
}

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
    int fd = -1;
    std::string temporary;
    for (int attempt = 0; attempt < 100 && fd < 0; ++attempt) {
        temporary = TemporaryNameBeside(target, static_cast<long>(getpid()), counter++);
        fd = open(temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0666);
        if (fd < 0 && errno != EEXIST) break;
    }
    if (fd < 0) {
        reason = std::strerror(errno);
        return false;
    }
    // The user's own file keeps its permissions; special bits never carry over.
    struct stat old{};
    if (lstat(target.c_str(), &old) == 0 && S_ISREG(old.st_mode) && old.st_uid == geteuid())
        (void)fchmod(fd, old.st_mode & 0777);
    mStream = fdopen(fd, "wb");
    if (mStream == nullptr) {
        reason = std::strerror(errno);
        close(fd);
        unlink(temporary.c_str());
        return false;
    }
    mTemporary = temporary;
    mTarget = target;
    return true;
}

std::FILE* OutputFile::Publish(std::string& reason)
{
    if (mStream == nullptr) {
        reason = std::strerror(EBADF);
        return nullptr;
    }
    int error = 0;
    if (std::fflush(mStream) != 0 || std::ferror(mStream)) error = errno != 0 ? errno : EIO;
    if (error == 0 && rename(mTemporary.c_str(), mTarget.c_str()) != 0) error = errno;
    if (error != 0) {
        reason = std::strerror(error);
        Abandon();
        return nullptr;
    }
    mTemporary.clear();
    std::FILE* stream = mStream;
    mStream = nullptr;
    return stream;
}

namespace detail {

std::size_t LastSeparator(const std::string& path) { return path.rfind('/'); }

int SyncToDisk(std::FILE* stream) { return fsync(fileno(stream)) == 0 ? 0 : errno; }

bool ReplaceTarget(const std::string& temporary, const std::string& target, std::string& reason)
{
    if (rename(temporary.c_str(), target.c_str()) == 0) return true;
    reason = std::strerror(errno);
    return false;
}

void RemoveFile(const std::string& path) { unlink(path.c_str()); }

}  // namespace detail
}  // namespace nubilo::host
