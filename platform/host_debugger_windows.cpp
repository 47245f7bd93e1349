#include "platform/host_debugger.h"

#include <string>
#include <windows.h>

namespace nubilo::platform {

// wchar_t is UTF-16 on Windows: the text goes as it is, terminated.
void HostDebuggerOutput(std::u16string_view text)
{
    const std::wstring wide(text.begin(), text.end());
    OutputDebugStringW(wide.c_str());
}

}  // namespace nubilo::platform
