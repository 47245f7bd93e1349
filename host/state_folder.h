// The folder a run started with --state-dir keeps its files in (the report, the captures, the
// window's last place), and goes into before anything is read or written.
//
// Where: on Windows %LOCALAPPDATA%\Nubilo; elsewhere $XDG_STATE_HOME/nubilo, or
// $HOME/.local/state/nubilo when XDG_STATE_HOME is unset, empty or relative. A relative HOME is
// ignored too: the folder would move with the current directory.
//
// It is trusted as output files are (host/output_file.h): the path is walked one part at a
// time on open folders, never by name again, and
// - a symbolic link on the way is followed only when it belongs to the user or to root;
// - a folder on the way belongs to the user or to root, and no one but its owner can write in it
//   unless it is sticky (as /tmp is), so no one else can put another folder in its place;
// - the state folder itself belongs to the user and is made private (mode 0700); every part
//   that has to be made is made so.
// On Windows the folder is made under the user's own, whose permissions it inherits.
#pragma once

#include <string>

namespace nubilo::host {

using EnvLookup = const char* (*)(const char* name);

// Where the state folder is by the environment (lookup), or empty with the reason.
std::string StateFolderPath(EnvLookup lookup, std::string& error);

// Makes what is missing of folder, checks it as above and changes into it. False with one line
// that names the folder (and the part of it that was refused), control bytes escaped.
bool EnterStateFolder(const std::string& folder, std::string& error);

}  // namespace nubilo::host
