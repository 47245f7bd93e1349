// The running program's own file, as the system names it (UTF-8), read once; empty when the
// system cannot say.
#pragma once

#include <string>

namespace nubilo::host {

std::string HostExecutablePath();

}  // namespace nubilo::host
