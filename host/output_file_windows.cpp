#include "host/output_file.h"

#include "host/text_windows.h"

#include <atomic>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <io.h>
#include <sys/stat.h>
#include <windows.h>

namespace nubilo::host {
namespace {

using windows::SystemText;
using windows::Widen;

std::size_t LastSeparator(const std::string& path) { return path.find_last_of("/\\"); }

}  // namespace

OutputFile::~OutputFile() { Abandon(); }

// Replacing by rename works as elsewhere: MoveFileExW puts the new file over the old one, and
// only a disk file (or none) is a target, so a console or pipe name is refused at once.
bool OutputFile::Open(const std::string& path, std::string& reason)
{
    Abandon();
    const DWORD attributes = path.empty() ? INVALID_FILE_ATTRIBUTES : GetFileAttributesW(Widen(path).c_str());
    const bool there = attributes != INVALID_FILE_ATTRIBUTES;
    if (path.empty()) reason = std::strerror(ENOENT);
    else if (there && (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0) reason = std::strerror(EISDIR);
    else if (there && (attributes & FILE_ATTRIBUTE_DEVICE) != 0) reason = "not a regular file";
    else if (CreateTemporary(path, 0, reason)) mTarget = path;
    return mStream != nullptr;
}

bool OutputFile::OpenInFolder(const std::string& folder, const std::string& hint, std::string& reason)
{
    Abandon();
    return CreateTemporary((folder.empty() ? std::string(".") : folder) + "/" + hint, 0, reason);
}

// targetName here is the whole path: the temporary goes into its folder.
bool OutputFile::CreateTemporary(const std::string& targetName, unsigned, std::string& reason)
{
    const std::size_t slash = LastSeparator(targetName);
    const std::string folder = slash == std::string::npos ? std::string() : targetName.substr(0, slash + 1);
    const std::string base = slash == std::string::npos ? targetName : targetName.substr(slash + 1);
    static std::atomic<unsigned> counter{0};
    int fd = -1;
    std::string temporary;
    for (int attempt = 0; attempt < 100 && fd < 0; ++attempt) {
        temporary = folder + TemporaryName(base, static_cast<long>(GetCurrentProcessId()), counter++);
        fd = _wopen(Widen(temporary).c_str(), _O_WRONLY | _O_CREAT | _O_EXCL | _O_BINARY | _O_NOINHERIT,
                    _S_IREAD | _S_IWRITE);
        if (fd < 0 && errno != EEXIST) break;
    }
    if (fd >= 0) mTemporary = temporary;  // from here on, Release removes it
    const bool disk = fd >= 0 && GetFileType(reinterpret_cast<HANDLE>(_get_osfhandle(fd))) == FILE_TYPE_DISK;
    if (disk && (mStream = _fdopen(fd, "wb")) != nullptr) return true;
    reason = fd >= 0 && !disk ? "not a regular file" : std::strerror(errno);
    if (fd >= 0) _close(fd);
    Release(false);
    return false;
}

int OutputFile::Flush()
{
    if (mStream == nullptr) return EBADF;
    if (std::fflush(mStream) != 0 || std::ferror(mStream)) return errno != 0 ? errno : EIO;
    return FlushFileBuffers(reinterpret_cast<HANDLE>(_get_osfhandle(_fileno(mStream)))) != 0 ? 0 : EIO;
}

void OutputFile::Release(bool placed)
{
    if (!placed && !mTemporary.empty()) DeleteFileW(Widen(mTemporary).c_str());
    mTemporary.clear();
}

// Without MOVEFILE_REPLACE_EXISTING the move fails where anything has the name, in one step.
bool OutputFile::CommitFirstFree(std::string (*nameOf)(unsigned), unsigned count, std::string& name,
                                 std::string& reason)
{
    int error = Flush();
    if (mStream != nullptr && std::fclose(mStream) != 0 && error == 0) error = errno != 0 ? errno : EIO;
    mStream = nullptr;
    const std::size_t slash = LastSeparator(mTemporary);
    const std::string folder = slash == std::string::npos ? std::string() : mTemporary.substr(0, slash + 1);
    const DWORD replace = nameOf == nullptr ? MOVEFILE_REPLACE_EXISTING : 0;
    bool placed = false;
    for (unsigned n = 0; error == 0 && n < count && !placed; ++n) {
        name = nameOf != nullptr ? nameOf(n) : mTarget;
        const std::string to = nameOf != nullptr ? folder + name : name;
        placed = MoveFileExW(Widen(mTemporary).c_str(), Widen(to).c_str(), replace | MOVEFILE_WRITE_THROUGH) != 0;
        const DWORD failure = placed ? 0 : GetLastError();
        if (!placed && (nameOf == nullptr || (failure != ERROR_ALREADY_EXISTS && failure != ERROR_FILE_EXISTS))) {
            reason = SystemText(failure);
            error = -1;  // the reason is set
        }
    }
    if (!placed && error >= 0) reason = error != 0 ? std::strerror(error) : kNoFreeNameReason;
    Release(placed);
    return placed;
}

// A file open here cannot be renamed, so it is put in place closed and opened again at its end.
std::FILE* OutputFile::Publish(std::string& reason)
{
    if (!Commit(reason)) return nullptr;
    std::FILE* stream = _wfopen(Widen(mTarget).c_str(), L"ab");
    if (stream == nullptr) reason = std::strerror(errno);
    return stream;
}

void OutputFile::Abandon()
{
    if (mStream != nullptr) std::fclose(mStream);
    mStream = nullptr;
    Release(false);
}

}  // namespace nubilo::host
