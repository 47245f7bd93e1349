/*
 * Provides the last-error calls on top of the C library. Each thread keeps its own code, set by
 * SetLastError and left alone by successful calls here. FormatMessageW looks the given code up in
 * a fixed English table and widens the text into the caller's buffer or a new block, and
 * LastErrorFromErrno turns host errors into codes that table knows.
 */
#include "platform/last_error.h"

#include "platform/wide_text.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>

namespace {

// Per thread, so a failure on one thread cannot overwrite the code another is about to read.
thread_local DWORD gLastError = 0;

// Null means the code has no text here, which FormatMessageW reports as 0. The texts keep the
// system's trailing line break.
const char* SystemText(DWORD code)
{
    switch (code) {
    case ERROR_SUCCESS: return "The operation completed successfully.\r\n";
    case ERROR_FILE_NOT_FOUND: return "The system cannot find the file specified.\r\n";
    case ERROR_PATH_NOT_FOUND: return "The system cannot find the path specified.\r\n";
    case ERROR_ACCESS_DENIED: return "Access is denied.\r\n";
    case ERROR_INVALID_HANDLE: return "The handle is invalid.\r\n";
    case ERROR_NOT_ENOUGH_MEMORY: return "Not enough storage is available to process this command.\r\n";
    case ERROR_INVALID_PARAMETER: return "The parameter is incorrect.\r\n";
    case ERROR_INSUFFICIENT_BUFFER: return "The data area passed to a system call is too small.\r\n";
    case ERROR_MOD_NOT_FOUND: return "The specified module could not be found.\r\n";
    case ERROR_ALREADY_EXISTS: return "Cannot create a file when that file already exists.\r\n";
    case ERROR_INVALID_WINDOW_HANDLE: return "Invalid window handle.\r\n";
    case ERROR_INVALID_ACCEL_HANDLE: return "Invalid accelerator table handle.\r\n";
    case ERROR_CANNOT_FIND_WND_CLASS: return "Cannot find window class.\r\n";
    case ERROR_CLASS_ALREADY_EXISTS: return "Class already exists.\r\n";
    case ERROR_RESOURCE_TYPE_NOT_FOUND: return "The specified resource type cannot be found in the image file.\r\n";
    case ERROR_RESOURCE_NAME_NOT_FOUND: return "The specified resource name cannot be found in the image file.\r\n";
    default: return nullptr;
    }
}

}  // namespace

DWORD GetLastError() { return gLastError; }
void SetLastError(DWORD code) { gLastError = code; }

DWORD FormatMessageW(DWORD flags, const void*, DWORD messageId, DWORD, LPWSTR buffer, DWORD size, va_list*)
{
    // Even in the allocating form buffer must not be null, as it is where the block's address
    // goes.
    if ((flags & FORMAT_MESSAGE_FROM_SYSTEM) == 0 || buffer == nullptr) return 0;
    const char* text = SystemText(messageId);
    if (text == nullptr) return 0;
    const std::size_t length = std::strlen(text);  // the texts are ASCII: one unit each
    if ((flags & FORMAT_MESSAGE_ALLOCATE_BUFFER) != 0) {
        // One unit more for the terminator: "Access is denied." with its line break is 19
        // characters, so 20 units are allocated. The caller owns the block and frees it with
        // LocalFree.
        auto* block = static_cast<WCHAR*>(std::malloc((length + 1) * sizeof(WCHAR)));
        if (block == nullptr) return 0;
        nubilo::platform::MultiByteToWide(block, length + 1, text);
        *reinterpret_cast<LPWSTR*>(buffer) = block;
        return static_cast<DWORD>(length);
    }
    // Checked only for a caller's own buffer; the allocating form ignores size.
    if (size == 0) return 0;
    return static_cast<DWORD>(nubilo::platform::MultiByteToWide(buffer, size, text));
}

HLOCAL LocalFree(HLOCAL block)
{
    // Matches the malloc in FormatMessageW; a null block is harmless.
    std::free(block);
    return nullptr;
}

namespace nubilo::platform {
DWORD LastErrorFromErrno(int error)
{
    switch (error) {
    case 0: return ERROR_SUCCESS;
    case ENOENT: return ERROR_FILE_NOT_FOUND;
    case ENOTDIR: return ERROR_PATH_NOT_FOUND;
    // Windows also answers "access denied" when a folder is opened as a file, hence EISDIR here.
    case EACCES:
    case EPERM:
    case EISDIR:
    case EROFS: return ERROR_ACCESS_DENIED;
    case ENOMEM: return ERROR_NOT_ENOUGH_MEMORY;
    case ENAMETOOLONG: return ERROR_INSUFFICIENT_BUFFER;
    // An errno not listed still gives a failure code, never ERROR_SUCCESS.
    default: return ERROR_INVALID_PARAMETER;
    }
}
}  // namespace nubilo::platform
