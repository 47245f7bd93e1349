#include "host/executable_path.h"

#include <climits>
#include <cstdlib>

namespace nubilo::host {

// The kernel's link names the file itself, whatever link or relative path started us.
std::string HostExecutablePath()
{
    std::string path;
    if (char* resolved = realpath("/proc/self/exe", nullptr); resolved != nullptr) {
        path = resolved;
        std::free(resolved);
    }
    return path;
}

}  // namespace nubilo::host
