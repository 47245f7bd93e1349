#include "host/state_folder.h"

#include "host/message_text.h"
#include "host/output_file.h"

#include <cerrno>
#include <climits>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace nubilo::host {
namespace {

bool TrustedOwner(uid_t owner) { return owner == geteuid() || owner == 0; }

// Only its owner can change what it holds: not writable by others, or sticky.
bool OnlyOwnerWrites(const struct stat& info) { return (info.st_mode & 022) == 0 || (info.st_mode & S_ISVTX) != 0; }

// Splits off the first part of path (after any slashes): "a/b/c" -> "a", "b/c".
std::string FirstPart(std::string& path)
{
    const std::size_t start = path.find_first_not_of('/');
    if (start == std::string::npos) {
        path.clear();
        return {};
    }
    const std::size_t end = path.find('/', start);
    std::string part = path.substr(start, end == std::string::npos ? std::string::npos : end - start);
    path = end == std::string::npos ? std::string() : path.substr(end);
    return part;
}

}  // namespace

std::string StateFolderPath(EnvLookup lookup, std::string& error)
{
    const char* state = lookup("XDG_STATE_HOME");
    if (state != nullptr && state[0] == '/') return std::string(state) + "/nubilo";
    const char* home = lookup("HOME");
    if (home != nullptr && home[0] == '/') return std::string(home) + "/.local/state/nubilo";
    error = "--state-dir: neither XDG_STATE_HOME nor HOME is an absolute path, so there is no state folder";
    return {};
}

bool EnterStateFolder(const std::string& folder, std::string& error)
{
    const bool absolute = !folder.empty() && folder[0] == '/';
    int at = open(absolute ? "/" : ".", O_PATH | O_DIRECTORY | O_CLOEXEC);
    std::string rest = folder;                  // what is left to walk, links spliced in
    std::string walked = absolute ? "" : ".";   // where at is, for the message
    std::string here = walked;                  // the part looked at last
    int hops = 0;
    std::string reason = at < 0 ? std::strerror(errno) : "";
    for (std::string part = FirstPart(rest); reason.empty() && !part.empty(); part = FirstPart(rest)) {
        if (part == ".") continue;
        here = walked + "/" + part;
        int next = openat(at, part.c_str(), O_PATH | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
        // Each part made is private from the start.
        if (next < 0 && errno == ENOENT && mkdirat(at, part.c_str(), 0700) == 0 && fchmodat(at, part.c_str(), 0700, 0) == 0)
            next = openat(at, part.c_str(), O_PATH | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
        struct stat info{};
        if (next >= 0) {
            close(at);
            at = next;
            walked = part == ".." ? walked.substr(0, walked.rfind('/')) : here;
            if (fstat(at, &info) != 0) reason = std::strerror(errno);
            else if (!TrustedOwner(info.st_uid)) reason = "a folder that belongs to another user";
            else if (!OnlyOwnerWrites(info)) reason = "a folder that others can write to";
            continue;
        }
        const int failure = errno;
        char text[PATH_MAX];  // a link's text is always shorter
        ssize_t length = -1;
        if (fstatat(at, part.c_str(), &info, AT_SYMLINK_NOFOLLOW) != 0 || !S_ISLNK(info.st_mode))
            reason = std::strerror(failure == ELOOP ? ENOTDIR : failure);
        else if (!TrustedOwner(info.st_uid)) reason = kForeignLinkReason;
        else if (++hops > kMaxLinkHops) reason = std::strerror(ELOOP);
        else if ((length = readlinkat(at, part.c_str(), text, sizeof text)) < 0) reason = std::strerror(errno);
        if (!reason.empty()) break;
        // The link's text is walked in its place, from the root when it is absolute.
        rest = std::string(text, static_cast<std::size_t>(length)) + "/" + rest;
        if (text[0] == '/') {
            close(at);
            at = open("/", O_PATH | O_DIRECTORY | O_CLOEXEC);
            walked.clear();
            if (at < 0) reason = std::strerror(errno);
        }
    }
    struct stat info{};
    if (reason.empty() && (fstat(at, &info) != 0 || info.st_uid != geteuid())) reason = "a folder that belongs to another user";
    // Private: what the run writes there is for its user only.
    if (reason.empty() && (fchdir(at) != 0 || chmod(".", 0700) != 0)) reason = std::strerror(errno);
    if (at >= 0) close(at);
    if (reason.empty()) return true;
    error = "--state-dir: cannot use the state folder " + PrintablePath(folder) +
            (here == folder ? std::string() : " (at " + PrintablePath(here) + ")") + ": " + reason;
    return false;
}

}  // namespace nubilo::host
