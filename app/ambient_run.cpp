#include "app/ambient_run.h"

#include "app/run_on_device.h"
#include "device/ambient_script.h"
#include "device/device_settings.h"
#include "device/sdl/ambient_window.h"
#include "effect/exit_button.h"
#include "host/message_text.h"
#include "platform/module_path.h"

#include <SDL.h>

#include <csignal>
#include <cstdio>
#include <cstdlib>
#ifndef _WIN32
#include <unistd.h>
#endif

namespace nubilo::app {
namespace {

char** gArguments = nullptr;

#ifndef _WIN32
// The host ends a saver with SIGTERM when the user is back (xscreensaver does), and expects it
// gone at once: nothing of the run's own end (the report, the about box) is wanted.
void EndNow(int) { _exit(0); }
#endif

void InstallEndSignals()
{
#ifndef _WIN32
    struct sigaction action{};
    action.sa_handler = EndNow;
    sigemptyset(&action.sa_mask);
    for (const int signal : {SIGTERM, SIGINT, SIGHUP}) sigaction(signal, &action, nullptr);
    // A closed stderr is no reason to end.
    action.sa_handler = SIG_IGN;
    sigaction(SIGPIPE, &action, nullptr);
#endif
}

[[noreturn]] void End(bool resized)
{
#ifndef _WIN32
    // The display is sized once as the program starts, so a new size is a new start: the same
    // process, the same arguments, nothing written in between.
    if (resized && gArguments != nullptr) execv("/proc/self/exe", gArguments);
#else
    (void)resized;
#endif
    std::fflush(stderr);
    _exit(0);
}

std::string ConfigPath()
{
    std::string path = platform::ModulePathBytes();
#ifdef _WIN32
    const std::size_t slash = path.find_last_of("\\/");
#else
    const std::size_t slash = path.find_last_of('/');
#endif
    path.erase(slash == std::string::npos ? 0 : slash + 1);
    return path + "Nubilo_Config.txt";
}

}  // namespace

std::string AmbientSettingsText(const std::string& configPath)
{
    return "Nubilo has no settings of its own as a screen saver: it shows the same picture as the program, "
           "set by the program's configuration file.\n\n"
           "Nubilo_Config.txt sets the particles (their colour, how many start and how fast they fall) "
           "and the colour of the exit button. Each setting is explained in the file itself.\n\n"
           "The file is here:\n" +
           configPath +
           "\n\nEdit it with any text editor; the screen saver reads it each time it starts. "
           "Without the file every setting has its default.";
}

int RunAmbient(const AmbientCommand& command, char** argv)
{
    if (command.kind == AmbientCommand::Kind::Bad) {
        host::PrintProgramError(command.error);
        return 2;
    }
    if (command.kind == AmbientCommand::Kind::Settings) {
        const std::string text = AmbientSettingsText(ConfigPath());
        if (SDL_ShowSimpleMessageBox(SDL_MESSAGEBOX_INFORMATION, "Nubilo screen saver", text.c_str(), nullptr) != 0) {
            host::PrintProgramError(text);
        }
        SDL_Quit();
        return 0;
    }
    gArguments = argv;
    InstallEndSignals();
    device::DeviceSettings settings;
    settings.device = &device::kAmbientWindowDevice;
    settings.clock = device::ClockKind::Real;
    settings.ambient.fullScreen = command.fullScreen;
    settings.ambient.hostWindow = command.window;
    settings.ambient.end = &End;
    std::string error;
    if (!device::SizeAmbientDisplay(settings, command.zoom, error)) {
        host::PrintProgramError(error);
        return 2;
    }
    settings.ambient.pen = device::AmbientScript(settings.display.cxWidth, settings.display.cyHeight,
                                                 effect::kExitButtonSize);
    const int result = RunOnDevice(settings, false, error);
    // Only a run that did not open comes back here; the device ends every other.
    return result;
}

}  // namespace nubilo::app
