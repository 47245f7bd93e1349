// UTF-8 and the UTF-16 of the Windows wide calls, for the Windows side of the host calls only.
// Those files include <windows.h> and none of the layer's own API headers, whose names (HWND,
// MSG, MessageBoxW, ...) are the program's and must not meet the system's.
#pragma once

#include <string>
#include <string_view>

namespace nubilo::host::windows {

std::wstring Widen(std::string_view utf8);    // invalid bytes become U+FFFD
std::string Narrow(std::wstring_view utf16);  // unpaired surrogates become U+FFFD
std::string SystemText(unsigned long error);  // the system's one-line text for an error code

}  // namespace nubilo::host::windows
