#include "host/environment.h"

#include "host/text_windows.h"

#include <map>
#include <string>
#include <windows.h>

namespace nubilo::host {

const char* HostEnvironmentValue(const char* name)
{
    // The system's own block: the C runtime's wide copy may be made from the lossy narrow one.
    static std::map<std::string, std::string> values;
    const std::wstring wideName = windows::Widen(name);
    std::wstring value(64, L'\0');
    for (;;) {
        SetLastError(ERROR_SUCCESS);
        const DWORD length = GetEnvironmentVariableW(wideName.c_str(), value.data(), static_cast<DWORD>(value.size()));
        if (length == 0 && GetLastError() == ERROR_ENVVAR_NOT_FOUND) return nullptr;
        if (length < value.size()) {
            value.resize(length);
            break;
        }
        value.resize(length);  // the size it needs, its terminator counted
    }
    std::string& text = values[name];
    text = windows::Narrow(value);
    return text.c_str();
}

}  // namespace nubilo::host
