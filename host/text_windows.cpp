/*
 * Converts between UTF-8 and UTF-16 by asking the system for the length first, then filling a
 * string of that size; error texts arrive as UTF-16 and take the same way to UTF-8.
 */
#include "host/text_windows.h"

#include <climits>
#include <windows.h>

namespace nubilo::host::windows {

std::wstring Widen(std::string_view utf8)
{
    // The system call takes an int length and fails on zero, so empty or longer input ends here as
    // an empty string.
    if (utf8.empty() || utf8.size() > INT_MAX) return {};
    const int size = static_cast<int>(utf8.size());
    const int count = MultiByteToWideChar(CP_UTF8, 0, utf8.data(), size, nullptr, 0);
    std::wstring wide(static_cast<std::size_t>(count > 0 ? count : 0), L'\0');
    if (count > 0) MultiByteToWideChar(CP_UTF8, 0, utf8.data(), size, wide.data(), count);
    return wide;
}

std::string Narrow(std::wstring_view utf16)
{
    if (utf16.empty() || utf16.size() > INT_MAX) return {};
    const int size = static_cast<int>(utf16.size());
    // The explicit length keeps a terminator out of the count: one unit, €, gives 3 bytes.
    const int count = WideCharToMultiByte(CP_UTF8, 0, utf16.data(), size, nullptr, 0, nullptr, nullptr);
    std::string text(static_cast<std::size_t>(count > 0 ? count : 0), '\0');
    if (count > 0) WideCharToMultiByte(CP_UTF8, 0, utf16.data(), size, text.data(), count, nullptr, nullptr);
    return text;
}

// The system's one-line text for an error code.
std::string SystemText(unsigned long error)
{
    wchar_t* text = nullptr;
    // No arguments are passed, so inserts such as %1 must stay unexpanded.
    const DWORD length = FormatMessageW(FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM |
                                            FORMAT_MESSAGE_IGNORE_INSERTS | FORMAT_MESSAGE_MAX_WIDTH_MASK,
                                        nullptr, error, 0, reinterpret_cast<wchar_t*>(&text), 0, nullptr);
    std::wstring wide = length > 0 && text != nullptr ? std::wstring(text, length) : std::wstring();
    // The system allocated this buffer; wide already holds its own copy.
    if (text != nullptr) LocalFree(text);
    while (!wide.empty() && (wide.back() == L' ' || wide.back() == L'\r' || wide.back() == L'\n')) wide.pop_back();
    // If the system has no text for 12345, this gives "error 12345".
    return wide.empty() ? "error " + std::to_string(error) : Narrow(wide);
}

}  // namespace nubilo::host::windows
