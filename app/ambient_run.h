// Runs the program as a screen saver (app/ambient_command_line.h): the same program and frame
// loop as any run, on the ambient device, or the settings box a saver shows instead.
#pragma once

#include "app/ambient_command_line.h"

#include <string>

namespace nubilo::app {

// The process's exit code. argv is kept: a run whose window takes a new size starts the
// program again with it.
int RunAmbient(const AmbientCommand& command, char** argv);

// The settings box's text for a configuration file at configPath.
std::string AmbientSettingsText(const std::string& configPath);

}  // namespace nubilo::app
