#include "host/single_instance.h"


#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <poll.h>
#include <sys/file.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

namespace nubilo::host {
namespace {

struct Held {
    int lockFd = -1;
    int socketFd = -1;
    std::string socketPath;
};

Held gHeld;
bool gWarned = false;

// A full queue is retried this often, this far apart: 200 ms in all.
constexpr int kConnectAttempts = 20;
constexpr int kConnectPauseMs = 10;

bool PrivateFolder(const std::string& name, const struct stat& info, uid_t uid, std::string& error)
{
    if (!S_ISDIR(info.st_mode)) {
        error = name + " is not a folder";
        return false;
    }
    if (info.st_uid != uid) {
        error = name + " belongs to another user";
        return false;
    }
    if ((info.st_mode & 077) != 0) {
        error = name + " is open to other users (mode " + std::to_string((info.st_mode >> 6) & 7) +
                std::to_string((info.st_mode >> 3) & 7) + std::to_string(info.st_mode & 7) + ", needs 700)";
        return false;
    }
    return true;
}

// Opens the lock file without blocking and without following a link, and accepts only a
// regular file of this user: a FIFO there would hang the open, and another user's file is
// nobody's lock on us. -1 with a reason otherwise.
int OpenLockFile(const std::string& path, bool create, std::string& reason)
{
    const int flags = (create ? O_RDWR | O_CREAT : O_RDONLY) | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY;
    const int fd = open(path.c_str(), flags, 0600);
    if (fd < 0) {
        reason = path + ": " + std::strerror(errno);
        return -1;
    }
    struct stat info{};
    if (fstat(fd, &info) != 0) {
        reason = path + ": " + std::strerror(errno);
    } else if (!S_ISREG(info.st_mode)) {
        reason = path + " is not a regular file";
    } else if (info.st_uid != getuid()) {
        reason = path + " belongs to another user";
    } else {
        return fd;
    }
    close(fd);
    return -1;
}

void WarnOnce(const std::string& reason)
{
    if (gWarned) return;
    gWarned = true;
    std::fprintf(stderr, "nubilo: no single-instance check: %s\n", reason.c_str());
}

bool Paths(std::string_view name, std::string& lockPath, std::string& socketPath, bool warn)
{
    std::string dir;
    std::string error;
    if (!InstanceDirectory(dir, error)) {
        if (warn) WarnOnce(error);
        return false;
    }
    const std::string stem = dir + "/" + std::string(name);
    lockPath = stem + ".lock";
    socketPath = stem + ".sock";
    return true;
}

bool SocketAddress(const std::string& path, sockaddr_un& address)
{
    address = sockaddr_un{};
    address.sun_family = AF_UNIX;
    if (path.size() + 1 > sizeof address.sun_path) return false;
    std::memcpy(address.sun_path, path.c_str(), path.size() + 1);
    return true;
}

}  // namespace

bool InstanceDirectory(const char* xdgRuntimeDir, const char* tmpBase, uid_t uid, std::string& dir, std::string& error)
{
    struct stat info{};
    if (xdgRuntimeDir != nullptr && xdgRuntimeDir[0] != 0) {
        // Held to the fall-back folder's rules: in a folder others may write to, anyone could
        // plant a lock that stops this user's start.
        dir = xdgRuntimeDir;
        if (stat(dir.c_str(), &info) != 0) {
            error = "XDG_RUNTIME_DIR " + dir + ": " + std::strerror(errno);
            return false;
        }
        return PrivateFolder("XDG_RUNTIME_DIR " + dir, info, uid, error);
    }
    dir = std::string(tmpBase != nullptr ? tmpBase : "/tmp") + "/nubilo-" + std::to_string(uid);
    if (mkdir(dir.c_str(), 0700) != 0 && errno != EEXIST) {
        error = dir + ": " + std::strerror(errno);
        return false;
    }
    // Not followed: a link planted in a shared folder must not lead us elsewhere.
    if (lstat(dir.c_str(), &info) != 0) {
        error = dir + ": " + std::strerror(errno);
        return false;
    }
    return PrivateFolder(dir, info, uid, error);
}

bool InstanceDirectory(std::string& dir, std::string& error)
{
    return InstanceDirectory(std::getenv("XDG_RUNTIME_DIR"), "/tmp", getuid(), dir, error);
}

bool IsInstanceRunningElsewhere(std::string_view name)
{
    std::string lockPath;
    std::string socketPath;
    if (!Paths(name, lockPath, socketPath, false)) return false;
    std::string reason;
    const int fd = OpenLockFile(lockPath, false, reason);
    if (fd < 0) return false;
    bool held = false;
    if (flock(fd, LOCK_SH | LOCK_NB) != 0)
        held = errno == EWOULDBLOCK;
    else
        flock(fd, LOCK_UN);
    close(fd);
    return held;
}

InstanceClaim AcquireInstance(std::string_view name)
{
    ReleaseInstance();
    std::string lockPath;
    std::string socketPath;
    if (!Paths(name, lockPath, socketPath, true)) return InstanceClaim::Unavailable;
    std::string reason;
    const int fd = OpenLockFile(lockPath, true, reason);
    if (fd < 0) {
        WarnOnce(reason);
        return InstanceClaim::Unavailable;
    }
    if (flock(fd, LOCK_EX | LOCK_NB) != 0) {
        const bool held = errno == EWOULDBLOCK;
        close(fd);
        return held ? InstanceClaim::HeldElsewhere : InstanceClaim::Unavailable;
    }
    gHeld.lockFd = fd;
    // For a person looking at the folder: who holds it. The lock itself is what counts, so a
    // write that fails (a file-size limit, a full disk) costs only this line.
    const std::string pid = std::to_string(getpid()) + "\n";
    int writeError = ftruncate(fd, 0) != 0 ? errno : 0;
    if (writeError == 0) {
        const ssize_t written = write(fd, pid.data(), pid.size());
        if (written != static_cast<ssize_t>(pid.size())) writeError = written < 0 ? errno : ENOSPC;
    }
    if (writeError != 0)
        std::fprintf(stderr, "nubilo: cannot write the process id into %s: %s; the lock holds all the same\n",
                     lockPath.c_str(), std::strerror(writeError));

    sockaddr_un address{};
    // Without the socket (too long a path) there are no requests, but still one instance.
    if (!SocketAddress(socketPath, address)) return InstanceClaim::Taken;
    const int s = socket(AF_UNIX, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
    if (s < 0) return InstanceClaim::Taken;
    // Whatever socket is there was left by an instance that is gone: the lock is ours.
    unlink(socketPath.c_str());
    if (bind(s, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0 || listen(s, 8) != 0) {
        close(s);
        return InstanceClaim::Taken;
    }
    gHeld.socketFd = s;
    gHeld.socketPath = socketPath;
    return InstanceClaim::Taken;
}

void ReleaseInstance()
{
    if (gHeld.socketFd >= 0) {
        close(gHeld.socketFd);
        unlink(gHeld.socketPath.c_str());
    }
    // Closing the descriptor drops the lock; the file stays so nobody races on its creation.
    if (gHeld.lockFd >= 0) close(gHeld.lockFd);
    gHeld = Held{};
}

bool TakeRaiseRequests()
{
    if (gHeld.socketFd < 0) return false;
    bool raise = false;
    for (;;) {
        const int c = accept4(gHeld.socketFd, nullptr, nullptr, SOCK_CLOEXEC);
        if (c < 0) break;
        // A connection is the request; only this user's processes count.
        ucred peer{};
        socklen_t size = sizeof peer;
        if (getsockopt(c, SOL_SOCKET, SO_PEERCRED, &peer, &size) == 0 && peer.uid == getuid()) raise = true;
        close(c);
    }
    return raise;
}

bool AskInstanceToRaise(std::string_view name)
{
    std::string lockPath;
    std::string socketPath;
    sockaddr_un address{};
    if (!Paths(name, lockPath, socketPath, false) || !SocketAddress(socketPath, address)) return false;
    const int s = socket(AF_UNIX, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
    if (s < 0) return false;
    // Never blocks: a holder too busy to take requests (its queue full) leaves this start to
    // end quietly after a short while, as if it had been heard.
    bool sent = false;
    for (int attempt = 0; attempt < kConnectAttempts; ++attempt) {
        if (connect(s, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0) {
            sent = true;
            break;
        }
        if (errno == EINPROGRESS) {
            pollfd wait{s, POLLOUT, 0};
            int error = 0;
            socklen_t size = sizeof error;
            sent = poll(&wait, 1, kConnectAttempts * kConnectPauseMs) == 1 &&
                   getsockopt(s, SOL_SOCKET, SO_ERROR, &error, &size) == 0 && error == 0;
            break;
        }
        if (errno != EAGAIN && errno != EINTR) break;
        usleep(kConnectPauseMs * 1000);
    }
    close(s);
    return sent;
}

}  // namespace nubilo::host
