/*
 * Discards the text, since this side has no debugger output.
 */
#include "platform/host_debugger.h"

namespace nubilo::platform {

void HostDebuggerOutput(std::u16string_view) {}

}  // namespace nubilo::platform
