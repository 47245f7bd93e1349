// Debugger output: one write to stderr per call, text unchanged; on Windows also the system's
// debugger output (host_debugger.h).
#pragma once

#include "platform/win_types.h"

#include <string_view>

void OutputDebugStringW(LPCWSTR text);

namespace nubilo::platform {

// Tests redirect the output to collect it; nullptr restores stderr.
using DebugOutputSink = void (*)(std::u16string_view text, void* context);
void SetDebugOutputSink(DebugOutputSink sink, void* context);

}  // namespace nubilo::platform
