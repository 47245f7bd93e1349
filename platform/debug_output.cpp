/*
 * Sends each non-null debug string down one route: a registered sink takes the UTF-16 view and
 * ends the call, otherwise the text goes to stderr as UTF-8 and then to the host's debugger.
 */
#include "platform/debug_output.h"

#include "host/debugger.h"
#include "platform/wide_text.h"

#include <cstdio>

namespace nubilo::platform {
namespace {
DebugOutputSink gSink = nullptr;
void* gSinkContext = nullptr;
}  // namespace

void SetDebugOutputSink(DebugOutputSink sink, void* context)
{
    gSink = sink;
    gSinkContext = context;
}

}  // namespace nubilo::platform

void OutputDebugStringW(LPCWSTR text)
{
    if (text == nullptr) return;
    // The view borrows the caller's text, so a sink must copy what it keeps.
    const std::u16string_view view(text, nubilo::platform::WideLength(text));
    if (nubilo::platform::gSink != nullptr) {
        nubilo::platform::gSink(view, nubilo::platform::gSinkContext);
        return;
    }
    const std::string utf8 = nubilo::platform::Utf16ToUtf8(view);
    std::fwrite(utf8.data(), 1, utf8.size(), stderr);
    std::fflush(stderr);
    nubilo::host::HostDebuggerOutput(view);
}
