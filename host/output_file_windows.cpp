#include "host/output_file.h"
#include "host/output_file_host.h"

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

using windows::Widen;

// The system's one-line text for an error code.
std::string SystemText(DWORD error)
{
    wchar_t* text = nullptr;
    const DWORD length = FormatMessageW(FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM |
                                            FORMAT_MESSAGE_IGNORE_INSERTS | FORMAT_MESSAGE_MAX_WIDTH_MASK,
                                        nullptr, error, 0, reinterpret_cast<wchar_t*>(&text), 0, nullptr);
    std::wstring wide = length > 0 && text != nullptr ? std::wstring(text, length) : std::wstring();
    if (text != nullptr) LocalFree(text);
    while (!wide.empty() && (wide.back() == L' ' || wide.back() == L'\r' || wide.back() == L'\n')) wide.pop_back();
    return wide.empty() ? "error " + std::to_string(error) : windows::Narrow(wide);
}

}  // namespace

// Replacing by rename works as elsewhere: MoveFileExW puts the new file over the old one, and
// only a disk file (or none) is a target, so a console or pipe name is refused at once.
bool OutputFile::Open(const std::string& path, std::string& reason)
{
    Abandon();
    if (path.empty()) {
        reason = std::strerror(ENOENT);
        return false;
    }
    const DWORD attributes = GetFileAttributesW(Widen(path).c_str());
    if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0) {
        reason = std::strerror(EISDIR);
        return false;
    }
    if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DEVICE) != 0) {
        reason = "not a regular file";
        return false;
    }
    static std::atomic<unsigned> counter{0};
    int fd = -1;
    std::string temporary;
    for (int attempt = 0; attempt < 100 && fd < 0; ++attempt) {
        temporary = TemporaryNameBeside(path, static_cast<long>(GetCurrentProcessId()), counter++);
        fd = _wopen(Widen(temporary).c_str(), _O_WRONLY | _O_CREAT | _O_EXCL | _O_BINARY | _O_NOINHERIT,
                    _S_IREAD | _S_IWRITE);
        if (fd < 0 && errno != EEXIST) break;
    }
    if (fd < 0) {
        reason = std::strerror(errno);
        return false;
    }
    if (GetFileType(reinterpret_cast<HANDLE>(_get_osfhandle(fd))) != FILE_TYPE_DISK) {
        _close(fd);
        DeleteFileW(Widen(temporary).c_str());
        reason = "not a regular file";
        return false;
    }
    mStream = _fdopen(fd, "wb");
    if (mStream == nullptr) {
        reason = std::strerror(errno);
        _close(fd);
        DeleteFileW(Widen(temporary).c_str());
        return false;
    }
    mTemporary = temporary;
    mTarget = path;
    return true;
}

// A file open here cannot be renamed, so it is closed, put in place and opened again at its end.
std::FILE* OutputFile::Publish(std::string& reason)
{
    if (mStream == nullptr) {
        reason = std::strerror(EBADF);
        return nullptr;
    }
    const bool flushed = std::fflush(mStream) == 0 && !std::ferror(mStream);
    const bool closed = std::fclose(mStream) == 0;
    mStream = nullptr;
    if (!flushed || !closed) {
        reason = std::strerror(errno != 0 ? errno : EIO);
        Abandon();
        return nullptr;
    }
    if (MoveFileExW(Widen(mTemporary).c_str(), Widen(mTarget).c_str(), MOVEFILE_REPLACE_EXISTING) == 0) {
        reason = SystemText(GetLastError());
        Abandon();
        return nullptr;
    }
    mTemporary.clear();
    std::FILE* stream = _wfopen(Widen(mTarget).c_str(), L"ab");
    if (stream == nullptr) reason = std::strerror(errno);
    return stream;
}

bool NameTaken(const std::string& path)
{
    if (GetFileAttributesW(Widen(path).c_str()) != INVALID_FILE_ATTRIBUTES) return true;
    const DWORD error = GetLastError();
    return error != ERROR_FILE_NOT_FOUND && error != ERROR_PATH_NOT_FOUND;
}

namespace detail {

std::size_t LastSeparator(const std::string& path) { return path.find_last_of("/\\"); }

int SyncToDisk(std::FILE* stream)
{
    return FlushFileBuffers(reinterpret_cast<HANDLE>(_get_osfhandle(_fileno(stream)))) != 0 ? 0 : EIO;
}

bool ReplaceTarget(const std::string& temporary, const std::string& target, std::string& reason)
{
    if (MoveFileExW(Widen(temporary).c_str(), Widen(target).c_str(), MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH) != 0)
        return true;
    reason = SystemText(GetLastError());
    return false;
}

void RemoveFile(const std::string& path) { DeleteFileW(Widen(path).c_str()); }

}  // namespace detail
}  // namespace nubilo::host
