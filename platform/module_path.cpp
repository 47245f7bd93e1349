/*
 * Keeps the executable's path as bytes, asked of the host on first need, and lets a test override
 * hide it. GetModuleFileNameW widens whichever applies to UTF-16 on each call and hands it over
 * whole or fails.
 */
#include "platform/module_path.h"

#include "host/executable_path.h"
#include "platform/last_error.h"
#include "platform/wide_text.h"

#include <string>

namespace nubilo::platform {
namespace {
std::string& PathOverride()
{
    static std::string path;
    return path;
}
}  // namespace

void SetModulePathForTesting(const char* utf8Path) { PathOverride() = utf8Path != nullptr ? utf8Path : ""; }

const std::string& ModulePathBytes()
{
    // An override returns before the static below is initialised, so the host is not asked while
    // one is set.
    if (!PathOverride().empty()) return PathOverride();
    static const std::string real = host::HostExecutablePath();
    return real;
}

}  // namespace nubilo::platform

DWORD GetModuleFileNameW(HMODULE, LPWSTR path, DWORD size)
{
    const std::string& real = nubilo::platform::ModulePathBytes();
    if (real.empty()) {
        SetLastError(ERROR_FILE_NOT_FOUND);
        if (path != nullptr && size > 0) path[0] = 0;
        return 0;
    }
    const std::u16string wide = nubilo::platform::Utf8ToUtf16(real);
    // The + 1 is the terminator: a 10-character path needs size 11.
    if (path == nullptr || size == 0 || wide.size() + 1 > size) {
        if (path != nullptr && size > 0) path[0] = 0;
        SetLastError(ERROR_INSUFFICIENT_BUFFER);
        return 0;
    }
    wide.copy(path, wide.size());
    path[wide.size()] = 0;
    return static_cast<DWORD>(wide.size());
}
