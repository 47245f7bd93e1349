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
    bool stateDirectory = false;  // --state-dir: the run's files go to the state folder
    device::SettingValues settings;  // the device settings given as options (--zoom=2, ...)
    std::string error;            // Bad: one line naming the argument
};

CommandLine ReadCommandLine(int argc, const char* const* argv);

// Reads the environment: getenv's contract.
using EnvLookup = const char* (*)(const char* name);

}  // namespace nubilo::app
