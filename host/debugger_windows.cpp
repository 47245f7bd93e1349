#include "host/debugger.h"

#include <string>
#include <windows.h>

namespace nubilo::host {

// wchar_t is UTF-16 on Windows: the text goes as it is, terminated.
void HostDebuggerOutput(std::u16string_view text)
{
    const std::wstring wide(text.begin(), text.end());
    OutputDebugStringW(wide.c_str());
}

}  // namespace nubilo::host
