// UTF-16 text helpers: the platform's wide strings are 16-bit on every host.
#pragma once

#include "platform/win_types.h"

#include <cstddef>
#include <string>
#include <string_view>

namespace nubilo::platform {

std::u16string Utf8ToUtf16(std::string_view utf8);  // invalid bytes become U+FFFD
std::string Utf16ToUtf8(std::u16string_view utf16);  // unpaired surrogates become U+FFFD
std::size_t WideLength(const WCHAR* text);           // characters before the terminator

// Bounded, always-terminated conversions in the manner of the runtime's mbstowcs/wcstombs; the
// multi-byte side is UTF-8. outCount counts the terminator; nothing is written past it.
// MultiByteToWide cuts text that does not fit (at a character boundary) and returns the units
// written. WideToMultiByte refuses text that does not fit whole (a cut path names another file):
// it then leaves an empty string and returns -1. Both return units written, terminator excluded.
std::ptrdiff_t MultiByteToWide(WCHAR* out, std::size_t outCount, const char* in);
std::ptrdiff_t WideToMultiByte(char* out, std::size_t outCount, const WCHAR* in);

}  // namespace nubilo::platform
