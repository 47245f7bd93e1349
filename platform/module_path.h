// The running program's own path.
#pragma once

#include "platform/win_types.h"

// Copies the real path of the running executable (symbolic links resolved) into path.
// Returns the characters copied, terminator excluded. A path that does not fit whole is not cut:
// the buffer gets an empty string, the result is 0 and the last error ERROR_INSUFFICIENT_BUFFER.
DWORD GetModuleFileNameW(HMODULE module, LPWSTR path, DWORD size);

namespace nubilo::platform {

// Tests stand in another path for the executable's; empty restores the real one.
void SetModulePathForTesting(const char* utf8Path);

}  // namespace nubilo::platform
