#include "host/output_file.h"

#include <atomic>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace nubilo::host {
namespace {

// The temporaries being written, where a signal handler can find them: a slot's folder is -1
// when free, kFilling while its name is set, else the open folder the name is in.
constexpr int kFilling = -2;
struct InFlight {
    std::atomic<int> folder{-1};
    char name[kMaxNameBytes + 1] = {};
};
static_assert(std::atomic<int>::is_always_lock_free, "read from a signal handler");
InFlight gInFlight[8];

// Done before the file is made, so that a signal never misses it.
void Claim(int& slot, int folder, const std::string& name)
{
    for (int free = 0; slot < 0 && free < static_cast<int>(std::size(gInFlight)); ++free) {
        int expected = -1;
        if (gInFlight[free].folder.compare_exchange_strong(expected, kFilling)) slot = free;
    }
    if (slot < 0) return;  // more outputs at once than slots: this one is only not removed by a signal
    gInFlight[slot].folder.store(kFilling);
    std::snprintf(gInFlight[slot].name, sizeof gInFlight[slot].name, "%s", name.c_str());
    gInFlight[slot].folder.store(folder);
}

// The folder part of a path ("." when none) and its last part.
void SplitPath(const std::string& path, std::string& folder, std::string& name)
{
    const std::size_t slash = path.rfind('/');
    folder = slash == std::string::npos ? "." : (slash == 0 ? "/" : path.substr(0, slash));
    name = slash == std::string::npos ? path : path.substr(slash + 1);
}

// Readable, so that it can be synced; a folder the user may only pass through is still
// written to, unsynced.
int OpenFolder(int at, const std::string& folder)
{
    const int fd = openat(at, folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd >= 0 || errno != EACCES) return fd;
    return openat(at, folder.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC);
}

// From folder and name, link by link through the user's own links, to the folder and name that
// will be replaced, with what is there now (st_mode 0 when nothing). Each link is judged by the
// owner of that very link, and the mode to keep comes from what was found, not a later look.
bool ResolveTarget(int& folder, std::string& name, struct stat& found, std::string& reason)
{
    for (int hop = 0; hop <= kMaxLinkHops; ++hop) {
        if (name.empty()) errno = EISDIR;  // a link that names a folder ("dir/")
        if (name.empty() || fstatat(folder, name.c_str(), &found, AT_SYMLINK_NOFOLLOW) != 0) {
            found = {};
            if (errno == ENOENT) return true;  // a new file
            break;
        }
        if (S_ISREG(found.st_mode)) return true;
        if (!S_ISLNK(found.st_mode) || found.st_uid != geteuid()) {
            reason = S_ISLNK(found.st_mode) ? kForeignLinkReason
                     : S_ISDIR(found.st_mode) ? std::strerror(EISDIR) : "not a regular file";
            return false;
        }
        char text[PATH_MAX];  // a link's text is always shorter
        const ssize_t length = readlinkat(folder, name.c_str(), text, sizeof text);
        if (length < 0) break;
        std::string linkFolder;
        SplitPath(std::string(text, static_cast<std::size_t>(length)), linkFolder, name);
        // Relative to the link's own folder, as the kernel reads it.
        const int next = linkFolder == "." ? folder : OpenFolder(folder, linkFolder);
        if (next < 0) break;
        if (next != folder) close(folder);
        folder = next;
        errno = ELOOP;
    }
    reason = std::strerror(errno);
    return false;
}

// Puts from at to, only where nothing has the name: 0, EEXIST, or another errno value. Without
// a rename that refuses to replace, a second name made for the file does the same.
int PlaceIfFree(int folder, const char* from, const char* to)
{
#if defined(__EMSCRIPTEN__)
    // The page's file system has no second names (link fails), and only this program, on one
    // thread, writes to it: nothing can take the name between the look and the rename.
    struct stat there {};
    if (fstatat(folder, to, &there, AT_SYMLINK_NOFOLLOW) == 0) return EEXIST;
    if (errno != ENOENT) return errno;
    return renameat(folder, from, folder, to) == 0 ? 0 : errno;
#else
#if defined(__GLIBC__) && defined(RENAME_NOREPLACE)
    if (renameat2(folder, from, folder, to, RENAME_NOREPLACE) == 0) return 0;
    if (errno != EINVAL && errno != ENOSYS) return errno;
#endif
    if (linkat(folder, from, folder, to, 0) != 0) return errno;
    unlinkat(folder, from, 0);
    return 0;
#endif
}

}  // namespace

void RemoveTemporariesInFlight()
{
    for (InFlight& slot : gInFlight) {
        const int folder = slot.folder.load();
        if (folder >= 0) unlinkat(folder, slot.name, 0);
    }
}

OutputFile::~OutputFile() { Abandon(); }

bool OutputFile::Open(const std::string& path, std::string& reason)
{
    Abandon();
    std::string folder;
    std::string name;
    SplitPath(path, folder, name);
    errno = ENOENT;
    if (!path.empty()) mFolder = OpenFolder(AT_FDCWD, folder);
    struct stat found{};
    if (mFolder < 0) reason = std::strerror(errno);
    // The user's own file keeps its permissions; special bits never carry over.
    else if (ResolveTarget(mFolder, name, found, reason) &&
             CreateTemporary(name, S_ISREG(found.st_mode) && found.st_uid == geteuid() ? found.st_mode & 0777 : 0, reason))
        return true;
    Release();
    return false;
}

bool OutputFile::OpenInFolder(const std::string& folder, const std::string& hint, std::string& reason)
{
    Abandon();
    mFolder = OpenFolder(AT_FDCWD, folder.empty() ? "." : folder);
    if (mFolder < 0) reason = std::strerror(errno);
    else if (CreateTemporary(hint, 0, reason)) return true;
    Release();
    return false;
}

// A name no other writer uses: the process and a count, created exclusively and never through
// a link; mode 0666 less the umask, as the file would have had when created directly, or the
// kept mode.
bool OutputFile::CreateTemporary(const std::string& targetName, unsigned mode, std::string& reason)
{
    static std::atomic<unsigned> counter{0};
    int fd = -1;
    std::string temporary;
    for (int attempt = 0; attempt < 100 && fd < 0; ++attempt) {
        temporary = TemporaryName(targetName, static_cast<long>(getpid()), counter++);
        Claim(mSlot, mFolder, temporary);
        fd = openat(mFolder, temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0666);
        if (fd < 0 && errno != EEXIST) break;
    }
    if (fd >= 0) mTemporary = temporary;  // from here on, Release removes it
    if (fd >= 0 && (mStream = fdopen(fd, "wb")) != nullptr) {
        if (mode != 0) (void)fchmod(fd, mode);
        mTarget = targetName;
        return true;
    }
    reason = std::strerror(errno);
    if (fd >= 0) close(fd);
    return false;  // the caller releases
}

// Flushed and synced, so the rename that follows never puts a file in place whose bytes are
// not yet on the disk: 0 or the errno value.
int OutputFile::Flush()
{
    if (mStream == nullptr) return EBADF;
    if (std::fflush(mStream) != 0 || std::ferror(mStream)) return errno != 0 ? errno : EIO;
    return fsync(fileno(mStream)) == 0 ? 0 : errno;
}

// After a rename the folder is synced, so the rename itself is on the disk; a folder that cannot
// be (opened only to pass through, a file system without it) still has the file in place.
void OutputFile::Release(bool placed)
{
    if (!placed && !mTemporary.empty()) unlinkat(mFolder, mTemporary.c_str(), 0);
    if (mSlot >= 0) gInFlight[mSlot].folder.store(-1);
    mSlot = -1;
    mTemporary.clear();
    if (placed) (void)fsync(mFolder);
    if (mFolder >= 0) close(mFolder);
    mFolder = -1;
}

bool OutputFile::CommitFirstFree(std::string (*nameOf)(unsigned), unsigned count, std::string& name,
                                 std::string& reason)
{
    int error = Flush();
    if (mStream != nullptr && std::fclose(mStream) != 0 && error == 0) error = errno != 0 ? errno : EIO;
    mStream = nullptr;
    bool placed = false;
    for (unsigned n = 0; error == 0 && n < count && !placed; ++n) {
        name = nameOf != nullptr ? nameOf(n) : mTarget;
        const int result = nameOf != nullptr ? PlaceIfFree(mFolder, mTemporary.c_str(), name.c_str())
                           : renameat(mFolder, mTemporary.c_str(), mFolder, name.c_str()) == 0 ? 0 : errno;
        placed = result == 0;
        if (result != EEXIST || nameOf == nullptr) error = result;
    }
    if (!placed) reason = error != 0 ? std::strerror(error) : kNoFreeNameReason;
    Release(placed);
    return placed;
}

std::FILE* OutputFile::Publish(std::string& reason)
{
    int error = Flush();
    if (error == 0 && renameat(mFolder, mTemporary.c_str(), mFolder, mTarget.c_str()) != 0) error = errno;
    if (error != 0) {
        reason = std::strerror(error);
        Abandon();
        return nullptr;
    }
    Release(true);
    std::FILE* stream = mStream;
    mStream = nullptr;
    return stream;
}

void OutputFile::Abandon()
{
    if (mStream != nullptr) std::fclose(mStream);
    mStream = nullptr;
    Release(false);
}

}  // namespace nubilo::host
