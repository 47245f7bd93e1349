#include "config/executable_directory.h"

#include "platform/module_path.h"

#include <cstring>

namespace nubilo::config {

PathResult PathBesideExecutable(const char* fileName, char (&path)[kPathBufferSize])
{
    path[0] = 0;
    // The path as the file system spells it: a folder name that is not UTF-8 would come back
    // from wide text as another name, which could even be another folder's file.
    const std::string& modulePath = nubilo::platform::ModulePathBytes();
    if (modulePath.empty()) return PathResult::NoModulePath;
    // The handheld's module path buffer holds 259 bytes; a longer path is refused whole rather
    // than cut into the name of another file.
    if (modulePath.size() >= kPathBufferSize) return PathResult::TooLong;
    const std::ptrdiff_t length = static_cast<std::ptrdiff_t>(modulePath.size());
    std::memcpy(path, modulePath.c_str(), modulePath.size() + 1);

    // Keep everything up to the last separator of either kind.
    std::size_t directoryLength = static_cast<std::size_t>(length);
    while (directoryLength > 0 && path[directoryLength - 1] != '/' && path[directoryLength - 1] != '\\')
        --directoryLength;
    if (directoryLength == 0) {
        path[0] = 0;
        return PathResult::NoModulePath;
    }

    const std::size_t nameLength = std::strlen(fileName);
    if (nameLength >= kPathBufferSize - directoryLength) {
        path[0] = 0;
        return PathResult::TooLong;
    }
    std::memcpy(path + directoryLength, fileName, nameLength + 1);
    return PathResult::Ok;
}

}  // namespace nubilo::config
