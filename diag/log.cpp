#include "diag/log.h"

#include "platform/debug_output.h"
#include "platform/wide_text.h"

#include <cstdarg>
#include <cstring>

std::FILE* gLogFile = nullptr;

void LogMessage(const char* format, ...)
{
    char text[1024];
    va_list arguments;
    va_start(arguments, format);
    const int length = std::vsnprintf(text, sizeof text, format, arguments);
    va_end(arguments);
    if (length < 0) return;
    // A cut message keeps its line end, so the next message still starts on a line of its own.
    if (static_cast<std::size_t>(length) >= sizeof text && format[0] != 0 && format[std::strlen(format) - 1] == '\n')
        text[sizeof text - 2] = '\n';

    // The whole formatted text reaches the debugger; its wide copy is sized to hold it.
    WCHAR wide[sizeof text];
    nubilo::platform::MultiByteToWide(wide, sizeof text, text);
    OutputDebugStringW(wide);

    if (gLogFile != nullptr) std::fputs(text, gLogFile);
}
