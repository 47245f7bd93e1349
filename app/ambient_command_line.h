// The command lines of the screen-saver hosts, read before the program's own:
//   an XScreenSaver hack:  --root           the root window, or XSCREENSAVER_WINDOW's when set
//                          --window-id ID   the X window ID (decimal or 0x hex)
//                          --zoom N         cells of N x N pixels (1 to kMaxZoom, 16; default 1)
//                          (each also with one dash, and ID or N after '=')
//   a Windows screen saver (the program started as nubilo.scr):
//                          /s               run over every monitor until the user is back
//                          /p HWND          draw in the settings dialog's preview window
//                          /c, /c:HWND, none   the settings box
//                          (also /p:HWND, upper case, or '-' for '/')
// Any other command line is the program's own (app/command_line.h).
#pragma once

#include "app/command_line.h"

#include <cstdint>
#include <string>

namespace nubilo::app {

struct AmbientCommand {
    enum class Kind { None, Run, Settings, Bad } kind = Kind::None;
    bool fullScreen = false;        // Run: every monitor (/s); else the window below
    std::uintptr_t window = 0;      // Run: the X window (0: the root) or the preview's handle
    int zoom = 1;                   // Run
    std::uintptr_t owner = 0;       // Settings: the dialog that asked (/c:HWND), 0 for none
    std::string error;              // Bad: one line naming the argument
};

// screenSaverFile: the program runs as a .scr. lookup reads XSCREENSAVER_WINDOW.
AmbientCommand ReadAmbientCommandLine(int argc, const char* const* argv, bool screenSaverFile, EnvLookup lookup);

// True when path names a file ending in ".scr" in any letter case.
bool IsScreenSaverFile(const std::string& path);

}  // namespace nubilo::app
