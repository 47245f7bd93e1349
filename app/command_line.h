// The program's command line, read by the entry point before any device starts: WinMain itself
// still gets none, and the effect is configured only by its file. The device settings may be
// given here as options, which win over the environment. --help and --version print
// and end; none of them opens a window, starts a run or writes a file.
#pragma once

#include "device/setting_values.h"

#include <string>
#include <string_view>

namespace nubilo::app {

// What --help prints: the options, the device settings (from their table), the keys, the files
// and the exit statuses. The manual page and the README say the same; a test holds them to it.
std::string_view HelpText();

// What --version prints: "nubilo 1.0.0.2" and a line end.
std::string VersionText();

struct CommandLine {
    enum class Action { Run, Help, Version, Bad } action = Action::Run;
    bool stateDirectory = false;  // --state-dir: the run's files go to StateDirectory()
    device::SettingValues settings;  // the device settings given as options (--zoom=2, ...)
    std::string error;            // Bad: one line naming the argument
};

CommandLine ReadCommandLine(int argc, const char* const* argv);

// Where a run started with --state-dir writes its files: $XDG_STATE_HOME/nubilo, or
// ~/.local/state/nubilo when XDG_STATE_HOME is unset, empty or not absolute. lookup reads the
// environment. Empty with a reason when neither it nor HOME says where.
using EnvLookup = const char* (*)(const char* name);
std::string StateDirectory(EnvLookup lookup, std::string& error);

// Makes the folder (each missing part private to the user, mode 700) and changes into it;
// false with a one-line reason.
bool EnterDirectory(const std::string& path, std::string& error);

}  // namespace nubilo::app
