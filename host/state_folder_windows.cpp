#include "host/state_folder.h"

#include "host/message_text.h"
#include "host/text_windows.h"

#include <windows.h>

namespace nubilo::host {

// Absolute: a drive and a separator (C:\...) or a share (\\server\...); anything else would
// move with the current folder.
std::string StateFolderPath(EnvLookup lookup, std::string& error)
{
    const char* local = lookup("LOCALAPPDATA");
    const std::string path = local != nullptr ? local : "";
    const auto separator = [](char c) { return c == '\\' || c == '/'; };
    const bool drive = path.size() > 2 && path[1] == ':' && separator(path[2]);
    if (drive || (path.size() > 2 && separator(path[0]) && separator(path[1]))) return path + "\\Nubilo";
    error = "--state-dir: LOCALAPPDATA is not an absolute path, so there is no state folder";
    return {};
}

// Made under the user's own local application data, whose permissions (the user's only) it
// inherits. A link or junction in its place is refused: it could lead anywhere.
bool EnterStateFolder(const std::string& folder, std::string& error)
{
    const std::wstring wide = windows::Widen(folder);
    DWORD failure = CreateDirectoryW(wide.c_str(), nullptr) != 0 ? 0 : GetLastError();
    const DWORD attributes = GetFileAttributesW(wide.c_str());
    std::string reason;
    if (failure != 0 && failure != ERROR_ALREADY_EXISTS) reason = windows::SystemText(failure);
    else if (attributes == INVALID_FILE_ATTRIBUTES) reason = windows::SystemText(GetLastError());
    else if ((attributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0) reason = "a link; not followed";
    else if ((attributes & FILE_ATTRIBUTE_DIRECTORY) == 0) reason = "not a folder";
    else if (SetCurrentDirectoryW(wide.c_str()) == 0) reason = windows::SystemText(GetLastError());
    if (reason.empty()) return true;
    error = "--state-dir: cannot use the state folder " + PrintablePath(folder) + ": " + reason;
    return false;
}

}  // namespace nubilo::host
