/*
 * Reads the program's own arguments into a CommandLine and supplies the texts for --help and
 * --version. ReadCommandLine walks the arguments once, collecting device settings as it meets them
 * and stopping at the first argument that settles the action: help, version or an error. It prints
 * nothing itself; main acts on the result. The settings part of the help comes from SettingsHelp,
 * given this build's devices, and sits between two fixed texts.
 */
#include "app/command_line.h"

#include "app/build_settings.h"
#include "app/device_table.h"
#include "app/settings_help.h"


namespace nubilo::app {

namespace {

// The zoom range is written out here as 1 to 16, while ReadHack checks against device::kMaxZoom,
// so the two must change together.
constexpr std::string_view kHelpHead =
    "Usage: nubilo [--state-dir] [SETTING...]\n"
    "       nubilo --help | --version\n"
    "       nubilo --root | --window-id ID [--zoom N]   (an XScreenSaver hack)\n"
    "A heat-field toy: particles fall, heat spreads and fades; the pen (left mouse button)\n"
    "adds heat and pulls the particles. The boxed X in the top-right corner ends the run.\n"
    "\n"
    "Options:\n"
    "  -h, --help     print this text and exit\n"
    "  --version      print the version and exit\n"
#ifdef _WIN32
    // Windows keeps a program's own files under the user's local application data.
    "  --state-dir    write the run's files in %LOCALAPPDATA%\\Nubilo, made private, and\n"
    "                 open the window as the last such run left it. Without it the files go\n"
    "                 to the current folder.\n"
#else
    "  --state-dir    write the run's files in $XDG_STATE_HOME/nubilo (by default\n"
    "                 ~/.local/state/nubilo), made private, and open the window as the last\n"
    "                 such run left it; the desktop menu starts nubilo so. Without it the\n"
    "                 files go to the current folder.\n"
#endif
    "\n"
    "As an XScreenSaver hack (docs/screensaver.md), writing no file, ended by SIGTERM:\n"
    "  --root         draw on the window XSCREENSAVER_WINDOW names, else the root window\n"
    "  --window-id ID draw in the X window ID (decimal or 0x hex)\n"
    "  --zoom N       with either: cells of N x N pixels, 1 to 16 (default 1)\n"
    "\n"
    "Settings, each an option or an environment variable; the option wins. A bad value\n"
    "stops the start with exit status 2.\n";

constexpr std::string_view kHelpTail =
    "\n"
    "Keys, in a window:\n"
    "  left mouse button   the pen\n"
    "  Ctrl+Q              close; the run report and the about box follow\n"
    "  F11, Alt+Enter      switch between the window and full screen\n"
    "  Escape              leave full screen (in a window it is the program's key)\n"
    "  F12                 save a screen capture, Nubilo_NNNN.tga and .png\n"
    "SIGTERM, SIGINT and SIGHUP end the run as Ctrl+Q does; the about box does not wait.\n"
    "\n"
    "Files: Nubilo_Config.txt is read from the program's folder; RunInfo.txt (the run\n"
    "report) and the captures are written in the current folder, or the --state-dir one.\n"
    "\n"
    "Exit status: 0 the run ended (or another instance came to the front); 2 a bad option,\n"
    "setting or input script, or no window could open; 3 an output asked for was not written.\n";

}  // namespace

std::string_view HelpText()
{
    // Built on the first call and kept until the program exits, so the returned view stays valid;
    // a view of an ordinary local string would dangle.
    static const std::string text = std::string(kHelpHead) + SettingsHelp(DeviceKinds()) + std::string(kHelpTail);
    return text;
}

std::string VersionText()
{
    // The version record writes "1, 0, 0, 2"; a terminal reads 1.0.0.2.
    std::string version;
    // Blanks are dropped and commas become dots. The narrowing cast keeps only ASCII characters
    // intact.
    for (const char16_t* c = kProgramVersion; *c != 0; ++c)
        if (*c != u' ') version.push_back(*c == u',' ? '.' : static_cast<char>(*c));
    return "nubilo " + version + "\n";
}

CommandLine ReadCommandLine(int argc, const char* const* argv)
{
    CommandLine line;
    // Order matters: "--help --bogus" asks for the help, but "--bogus --help" is an error, because
    // the first argument that settles the action ends the walk.
    for (int i = 1; i < argc; ++i) {
        const std::string_view argument = argv[i];
        if (argument == "-h" || argument == "--help") {
            line.action = CommandLine::Action::Help;
            return line;
        }
        if (argument == "--version") {
            line.action = CommandLine::Action::Version;
            return line;
        }
        if (argument == "--state-dir") {
            line.stateDirectory = true;
            continue;
        }
        // Only this one argument is passed, so a setting's value has to be part of it, as in
        // "--zoom=2". Here continue goes on to the next argument, while break leaves just the
        // switch and reaches the unknown-argument error below.
        switch (device::ReadSettingOption(argument, line.settings, line.error)) {
        case device::OptionRead::Read: continue;
        // No text is added here: the message is what ReadSettingOption left in line.error.
        case device::OptionRead::Bad: line.action = CommandLine::Action::Bad; return line;
        case device::OptionRead::NotASetting: break;
        }
        line.action = CommandLine::Action::Bad;
        line.error = std::string(argument.rfind('-', 0) == 0 ? "unknown option '" : "unexpected argument '") +
                     std::string(argument) + "' (nubilo --help lists the options)";
        return line;
    }
    return line;
}

}  // namespace nubilo::app
