#include "host/executable_path.h"

#include "host/text_windows.h"

#include <windows.h>

namespace nubilo::host {

// Windows paths may be far longer than MAX_PATH: the buffer grows until the name fits.
std::string HostExecutablePath()
{
    std::wstring path(MAX_PATH, L'\0');
    for (;;) {
        const DWORD size = static_cast<DWORD>(path.size());
        const DWORD length = GetModuleFileNameW(nullptr, path.data(), size);
        if (length == 0) return {};
        if (length < size) {
            path.resize(length);
            return windows::Narrow(path);
        }
        if (path.size() >= 32768) return {};
        path.resize(path.size() * 2);
    }
}

}  // namespace nubilo::host
