#include "diag/log.h"

#include "platform/debug_output.h"
#include "platform/wide_text.h"

#include <cstdarg>
#include <cstring>

std::FILE* gLogFile = nullptr;

namespace {

// The line end the format itself ends with ("\n", "\r\n", ...). It is literal text, so the full
// message ends with it too; a cut message gets it back.
std::size_t LineEndLength(const char* format)
{
    std::size_t length = std::strlen(format);
    std::size_t count = 0;
    while (length > 0 && (format[length - 1] == '\n' || format[length - 1] == '\r')) --length, ++count;
    return count;
}

}  // namespace

void LogMessage(const char* format, ...)
{
    if (format == nullptr) return;
    char text[1024];
    va_list arguments;
    va_start(arguments, format);
    const int length = std::vsnprintf(text, sizeof text, format, arguments);
    va_end(arguments);
    if (length < 0) return;

    if (static_cast<std::size_t>(length) >= sizeof text) {
        // Cut before any partial UTF-8 sequence and keep the line end, so the next message
        // still starts on a line of its own.
        std::size_t lineEnd = LineEndLength(format);
        if (lineEnd > 8) lineEnd = 8;
        std::size_t cut = sizeof text - 1 - lineEnd;
        while (cut > 0 && (static_cast<unsigned char>(text[cut]) & 0xC0) == 0x80) --cut;
        std::memcpy(text + cut, format + std::strlen(format) - lineEnd, lineEnd);
        text[cut + lineEnd] = 0;
    }

    // The whole formatted text reaches the debugger: UTF-8 never needs more UTF-16 units than
    // bytes, so a wide copy as long as the format buffer holds it.
    WCHAR wide[sizeof text];
    nubilo::platform::MultiByteToWide(wide, sizeof text, text);
    OutputDebugStringW(wide);

    if (gLogFile != nullptr) std::fputs(text, gLogFile);
}
