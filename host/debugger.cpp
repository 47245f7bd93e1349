/*
 * Drops the text unread, so callers need no platform check.
 */
#include "host/debugger.h"

namespace nubilo::host {

void HostDebuggerOutput(std::u16string_view) {}

}  // namespace nubilo::host
