// The running program's own path.
#pragma once

#include "platform/win_types.h"

#include <string>

// Copies the real path of the running executable (symbolic links resolved) into path. The path
// is taken once, when first asked for, so it stays the program's own however its file is
// renamed, replaced or deleted later. Bytes that are not UTF-8 show as U+FFFD: files are opened
// by ModulePathBytes, which keeps them.
// Returns the characters copied, terminator excluded. A path that does not fit whole is not cut:
// the buffer gets an empty string, the result is 0 and the last error ERROR_INSUFFICIENT_BUFFER.
DWORD GetModuleFileNameW(HMODULE module, LPWSTR path, DWORD size);

namespace nubilo::platform {

// The executable's real path exactly as the file system spells it (empty when unknown). Asked
// for at start so that later changes to the file do not change it.
const std::string& ModulePathBytes();

// Tests stand in another path for the executable's; empty restores the real one.
void SetModulePathForTesting(const char* utf8Path);

}  // namespace nubilo::platform
