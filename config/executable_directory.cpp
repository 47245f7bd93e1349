#include "config/executable_directory.h"

#include "platform/module_path.h"
#include "platform/wide_text.h"

#include <cstring>

namespace nubilo::config {

PathResult PathBesideExecutable(const char* fileName, char (&path)[kPathBufferSize])
{
    path[0] = 0;
    WCHAR modulePath[kPathBufferSize];
    if (GetModuleFileNameW(nullptr, modulePath, kPathBufferSize) == 0) return PathResult::kNoModulePath;
    // UTF-8 may need more bytes than the path has UTF-16 units; a path that does not fit is
    // refused whole rather than cut into the name of another file.
    const std::ptrdiff_t length = nubilo::platform::WideToMultiByte(path, kPathBufferSize, modulePath);
    if (length <= 0) {
        path[0] = 0;
        return PathResult::kNoModulePath;
    }

    // Keep everything up to the last separator of either kind.
    std::size_t directoryLength = static_cast<std::size_t>(length);
    while (directoryLength > 0 && path[directoryLength - 1] != '/' && path[directoryLength - 1] != '\\')
        --directoryLength;
    if (directoryLength == 0) {
        path[0] = 0;
        return PathResult::kNoModulePath;
    }

    const std::size_t nameLength = std::strlen(fileName);
    if (nameLength >= kPathBufferSize - directoryLength) {
        path[0] = 0;
        return PathResult::kTooLong;
    }
    std::memcpy(path + directoryLength, fileName, nameLength + 1);
    return PathResult::kOk;
}

}  // namespace nubilo::config
