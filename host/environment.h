// The process's environment as UTF-8, for settings that may hold paths. Elsewhere the bytes
// are the environment's own; on Windows (host_environment_windows.cpp) the wide environment
// is read, since the narrow one holds only what the ANSI code page can spell.
#pragma once

namespace nubilo::host {

// getenv's contract: nullptr when unset; the text stays valid until the same name is read again.
const char* HostEnvironmentValue(const char* name);

}  // namespace nubilo::host
