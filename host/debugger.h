// The system's own debugger output, beside stderr: on Windows a debugger or DebugView shows
// what the program says there, as it would for any Windows program; elsewhere there is none.
#pragma once

#include <string_view>

namespace nubilo::host {

void HostDebuggerOutput(std::u16string_view text);

}  // namespace nubilo::host
