// The program on the desktop: its command line, device settings from the environment and the
// command line, then the shared run.
#include "app/ambient_run.h"
#include "app/command_line.h"
#include "app/device_table.h"
#include "app/run_on_device.h"
#include "device/device_settings.h"
#include "host/environment.h"
#include "host/message_text.h"
#include "host/state_folder.h"
#include "platform/module_path.h"

#include <cstdio>
#include <cstdlib>
#include <string>

int main(int argc, char** argv)
{
    // Taken before anything else, so the version and the configuration are the running
    // program's own even if its file is replaced or deleted while it runs.
    (void)nubilo::platform::ModulePathBytes();
    // A screen saver's host speaks first: its command lines are its own.
    const auto environment = [](const char* name) { return nubilo::host::HostEnvironmentValue(name); };
    const nubilo::app::AmbientCommand ambient = nubilo::app::ReadAmbientCommandLine(
        argc, argv, nubilo::app::IsScreenSaverFile(nubilo::platform::ModulePathBytes()), environment);
    if (ambient.kind != nubilo::app::AmbientCommand::Kind::None) return nubilo::app::RunAmbient(ambient, argv);
    using nubilo::app::CommandLine;
    const CommandLine line = nubilo::app::ReadCommandLine(argc, argv);
    switch (line.action) {
    case CommandLine::Action::Help:
        std::fwrite(nubilo::app::HelpText().data(), 1, nubilo::app::HelpText().size(), stdout);
        return 0;
    case CommandLine::Action::Version: std::fputs(nubilo::app::VersionText().c_str(), stdout); return 0;
    case CommandLine::Action::Bad: nubilo::host::PrintProgramError(line.error); return 2;
    case CommandLine::Action::Run: break;
    }
    std::string error;
    if (line.stateDirectory) {
        const std::string folder = nubilo::host::StateFolderPath(environment, error);
        if (folder.empty() || !nubilo::host::EnterStateFolder(folder, error)) {
            nubilo::host::PrintProgramError(error);
            return 2;
        }
    }
    // The command line's settings over the environment's.
    nubilo::device::SettingValues given = nubilo::device::SettingValues::FromEnvironment(environment);
    given.Overlay(line.settings);
    nubilo::device::DeviceSettings settings;
    if (!nubilo::device::LoadDeviceSettings(given, environment, nubilo::app::DeviceKinds(), settings, error)) {
        nubilo::host::PrintProgramError(error);
        return 2;
    }
    // A start from the menu opens the window as the last one left it; the state folder is the
    // current one by now.
    if (line.stateDirectory) settings.windowStatePath = nubilo::device::kWindowMemoryName;
    return nubilo::app::RunOnDevice(settings, true, error);
}
