/*
 * Decides from the arguments whether a screen-saver host started the program, and turns them into
 * one AmbientCommand. ReadAmbientCommandLine picks between two grammars: the Windows one for a
 * .scr file, the XScreenSaver one when a root or window option is present. With neither,
 * Kind::None leaves the arguments to the program's own reader. Both grammars share ParseWindowId
 * for handles and Bad for refusals, and stop at the first error.
 */
#include "app/ambient_command_line.h"

#include "device/device_settings.h"
#include "platform/ascii_case.h"

#include <charconv>
#include <string_view>

namespace nubilo::app {
namespace {

using Kind = AmbientCommand::Kind;

// A window ID as hosts write it: decimal, or hexadecimal after 0x; never 0.
bool ParseWindowId(std::string_view text, std::uintptr_t& id)
{
    int base = 10;
    // The length test leaves a bare "0x" in decimal, where the parse stops at the x and the check
    // for leftover text refuses it. "0x1f" loses its prefix and gives 31.
    if (text.size() > 2 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X')) {
        text.remove_prefix(2);
        base = 16;
    }
    if (text.empty() || text[0] == '+' || text[0] == '-') return false;
    std::uintptr_t value = 0;
    const auto [end, code] = std::from_chars(text.data(), text.data() + text.size(), value, base);
    // The whole text must be consumed, so "12ab" fails in decimal, as does a number too large for
    // uintptr_t. id is written only on success.
    if (code != std::errc{} || end != text.data() + text.size() || value == 0) return false;
    id = value;
    return true;
}

AmbientCommand Bad(std::string message)
{
    AmbientCommand command;
    command.kind = Kind::Bad;
    command.error = std::move(message);
    return command;
}

// "--name" or "-name", with its value after '=' or in the next argument.
bool TakeOption(std::string_view name, int argc, const char* const* argv, int& i, std::string_view& value,
                bool& hasValue)
{
    std::string_view argument = argv[i];
    if (argument.rfind("--", 0) == 0)
        argument.remove_prefix(2);
    else if (argument.rfind('-', 0) == 0)
        argument.remove_prefix(1);
    else
        return false;
    if (argument.rfind(name, 0) != 0) return false;
    argument.remove_prefix(name.size());
    if (argument.empty()) {
        // The next argument is taken whatever it looks like, and i moves past it so the caller's
        // loop does not read it again. With nothing following, the result is still true, and
        // hasValue false lets the caller report the missing value.
        hasValue = i + 1 < argc;
        if (hasValue) value = argv[++i];
        return true;
    }
    // A longer word that merely starts with the name, such as "--zoomed", is a different option.
    if (argument[0] != '=') return false;
    value = argument.substr(1);
    hasValue = true;
    return true;
}

// Where to draw makes a command line the host's: --zoom alone is the window's zoom, a setting
// of the program's own command line.
bool IsHackOption(std::string_view argument)
{
    for (const std::string_view name : {"root", "window-id"})
        for (const std::string_view dashes : {"-", "--"}) {
            const std::string full = std::string(dashes) + std::string(name);
            if (argument == full || argument.rfind(full + "=", 0) == 0) return true;
        }
    return false;
}

AmbientCommand ReadHack(int argc, const char* const* argv, EnvLookup lookup)
{
    AmbientCommand command;
    command.kind = Kind::Run;
    bool root = false;
    bool windowGiven = false;
    for (int i = 1; i < argc; ++i) {
        std::string_view value;
        bool hasValue = false;
        // Copied before TakeOption can advance i, so an error names the option and not its value.
        const std::string argument = argv[i];
        if (argument == "--root" || argument == "-root") {
            root = true;
        } else if (TakeOption("window-id", argc, argv, i, value, hasValue)) {
            if (!hasValue || !ParseWindowId(value, command.window))
                return Bad(argument + ": a window ID, in decimal or 0x hex, is needed" +
                           (hasValue ? " (not '" + std::string(value) + "')" : std::string()));
            windowGiven = true;
        } else if (TakeOption("zoom", argc, argv, i, value, hasValue)) {
            int zoom = 0;
            const auto [end, code] = std::from_chars(value.data(), value.data() + value.size(), zoom);
            if (!hasValue || code != std::errc{} || end != value.data() + value.size() || zoom < 1 || zoom > device::kMaxZoom)
                return Bad(argument + ": a zoom from 1 to " + std::to_string(device::kMaxZoom) + " is needed" +
                           (hasValue ? " (not '" + std::string(value) + "')" : std::string()));
            command.zoom = zoom;
        } else {
            return Bad("unknown screen-saver option '" + argument + "' (--root, --window-id ID and --zoom N are known)");
        }
    }
    // The window named on the command line wins; --root means xscreensaver's window when it
    // gives one, else the root itself.
    if (!windowGiven && root) {
        const char* given = lookup != nullptr ? lookup("XSCREENSAVER_WINDOW") : nullptr;
        // An unset or empty variable leaves the window at 0, the root; a malformed one is an error
        // instead of a silent fall back to the root.
        if (given != nullptr && given[0] != 0 && !ParseWindowId(given, command.window))
            return Bad(std::string("XSCREENSAVER_WINDOW=") + given + ": not a window ID (decimal or 0x hex)");
    }
    if (!windowGiven && !root) return Bad("--zoom needs --root or --window-id ID: where to draw");
    return command;
}

AmbientCommand ReadScreenSaver(int argc, const char* const* argv)
{
    AmbientCommand command;
    if (argc < 2) {
        // Explorer's "Configure" starts a saver with no argument.
        command.kind = Kind::Settings;
        return command;
    }
    // Lower-casing does not change a handle's value, hex digits being the same in either case.
    // handle may point into this string, which must therefore outlive it.
    const std::string first = platform::LowerCase(argv[1]);
    const bool slash = first.size() >= 2 && (first[0] == '/' || first[0] == '-');
    const char letter = slash ? first[1] : 0;
    // "/p HWND", "/p:HWND" or "/pHWND".
    std::string_view handle = slash ? std::string_view(first).substr(2) : std::string_view();
    if (!handle.empty() && handle[0] == ':') handle.remove_prefix(1);
    // The next argument serves only when no handle is attached: "/p 1234" uses three entries of
    // argv, "/p:1234" two, and anything beyond used is refused below.
    const bool handleNext = handle.empty() && argc > 2;
    if (handleNext) handle = argv[2];
    const int used = handleNext ? 3 : 2;
    if (!slash || (letter != 's' && letter != 'p' && letter != 'c'))
        return Bad("unknown screen-saver argument '" + std::string(argv[1]) + "' (/s, /p HWND and /c are known)");
    if (argc > used) return Bad("unexpected argument '" + std::string(argv[used]) + "'");
    std::uintptr_t window = 0;
    if (!handle.empty() && !ParseWindowId(handle, window))
        return Bad(std::string(argv[1]) + ": '" + std::string(handle) + "' is not a window handle");
    switch (letter) {
    case 's':
        if (!handle.empty()) return Bad("/s takes no window handle");
        command.kind = Kind::Run;
        command.fullScreen = true;
        break;
    case 'p':
        if (handle.empty()) return Bad("/p needs the preview window's handle");
        command.kind = Kind::Run;
        command.window = window;
        break;
    // Only 'c' can get here, other letters having been refused above; owner stays 0 when no handle
    // was given.
    default:
        command.kind = Kind::Settings;
        command.owner = window;
        break;
    }
    return command;
}

}  // namespace

bool IsScreenSaverFile(const std::string& path)
{
    // The length test comes first because size() - 4 would wrap round for a shorter path.
    return path.size() >= 4 && platform::LowerCase(std::string_view(path).substr(path.size() - 4)) == ".scr";
}

AmbientCommand ReadAmbientCommandLine(int argc, const char* const* argv, bool screenSaverFile, EnvLookup lookup)
{
    if (screenSaverFile) return ReadScreenSaver(argc, argv);
    // One such option anywhere gives the whole line to ReadHack: "--zoom 2 --root" is a hack's,
    // while "--zoom=2" alone yields None.
    for (int i = 1; i < argc; ++i)
        if (IsHackOption(argv[i])) return ReadHack(argc, argv, lookup);
    return AmbientCommand{};
}

}  // namespace nubilo::app
