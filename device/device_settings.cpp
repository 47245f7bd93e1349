/*
 * Turns the settings, given as text, into a checked DeviceSettings, stopping at the first bad
 * value with a one-line reason. LoadDeviceSettings starts from the defaults and parses in a fixed
 * order: the screen before the pitches that depend on its size, and the default device near the
 * end, followed by the checks that depend on the device. SetScreen takes a size learnt later, such
 * as a desktop's, through the same size and pitch checks. Apart from script line errors and an
 * empty device table, failures are worded by Fail, so they name the setting as it was given.
 */
#include "device/device_settings.h"

#include "host/message_text.h"
#include "platform/ascii_case.h"
#include "host/files.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>

namespace nubilo::device {

using platform::LowerCase;

namespace {

// name=value: reason, where name is the setting as it was given. Values that are file names
// are shown whole up to a path's length; others are cut as script words are.
bool Fail(std::string& error, const SettingValues& given, Setting setting, std::string_view value,
          const std::string& reason)
{
    error = given.Name(setting) + "=" + (RowOf(setting).namesFile ? host::PrintablePath(value) : host::Printable(value)) + ": " +
            reason;
    // The result is false in every case, so a parser can report and give up in a single return
    // statement.
    return false;
}

// Digits only, no sign; values past limit are reported as limit + 1.
bool ParseNumber(std::string_view text, std::uint64_t limit, std::uint64_t& value)
{
    if (text.empty()) return false;
    std::uint64_t v = 0;
    for (const char c : text) {
        if (c < '0' || c > '9') return false;
        // Once v is past limit it stops growing, so a long row of digits cannot overflow, yet the
        // characters after it are still checked. With limit 16, "999" goes 9, 99, stays at 99 and
        // is reported as 17.
        if (v <= limit) v = v * 10 + static_cast<std::uint64_t>(c - '0');
    }
    // A number past limit still counts as parsed; the callers' range checks must refuse limit + 1.
    value = v > limit ? limit + 1 : v;
    return true;
}

// A setting that names one of two choices, in any letter case.
template <class Kind>
bool ParseEither(const SettingValues& given, Setting setting, std::string_view value, const char* first,
                 Kind firstKind, const char* second, Kind secondKind, Kind& kind, std::string& error)
{
    const std::string v = LowerCase(value);
    if (v == first) {
        kind = firstKind;
    } else if (v == second) {
        kind = secondKind;
    } else {
        return Fail(error, given, setting, value, std::string("must be ") + first + " or " + second);
    }
    return true;
}

// Used both for a size typed as WIDTHxHEIGHT and for one computed and passed to SetScreen, so the
// two obey the same limits.
bool CheckScreen(const SettingValues& given, std::string_view value, std::uint64_t w, std::uint64_t h,
                 std::string& error)
{
    if (w < 1 || h < 1 || w > kMaxScreenSide || h > kMaxScreenSide)
        return Fail(error, given, Setting::Screen, value,
                    "each side must be 1 to " + std::to_string(kMaxScreenSide) + " pixels");
    // The sides are limited first, so this product cannot overflow. Both tests are needed:
    // 8192x8192 passes the first but has 67,108,864 pixels, about twice the maximum.
    if (w * h > kMaxScreenPixels)
        return Fail(error, given, Setting::Screen, value, "at most " + std::to_string(kMaxScreenPixels) + " pixels");
    return true;
}

bool ParseScreen(const SettingValues& given, std::string_view value, std::uint32_t& width, std::uint32_t& height,
                 std::string& error)
{
    // Only the first x splits the value: "240x320" gives "240" and "320", while "1x2x3" leaves
    // "2x3" on the right, which is not a number and is refused.
    const std::size_t x = value.find_first_of("xX");
    std::uint64_t w = 0;
    std::uint64_t h = 0;
    // Far above the largest side on purpose: 9000x100 still parses as two numbers, so CheckScreen
    // can answer with the allowed range instead of a complaint about the form.
    const std::uint64_t big = 1'000'000'000;
    if (x == std::string_view::npos || !ParseNumber(value.substr(0, x), big, w) ||
        !ParseNumber(value.substr(x + 1), big, h))
        return Fail(error, given, Setting::Screen, value, "expected WIDTHxHEIGHT in pixels, e.g. 240x320");
    if (!CheckScreen(given, value, w, h, error)) return false;
    width = static_cast<std::uint32_t>(w);
    height = static_cast<std::uint32_t>(h);
    return true;
}

// "rgb565", optionally followed by ",pitch=N" and ",landscape" in either order.
bool ParsePixelFormat(const SettingValues& given, std::string_view value, PixelFormat& format, std::string& error)
{
    const auto fail = [&](const std::string& reason) { return Fail(error, given, Setting::PixelFormat, value, reason); };
    const std::string v = LowerCase(value);
    // The parts are views into v, so v must outlive them and stay unchanged.
    std::vector<std::string_view> parts;
    for (std::string_view rest = v;;) {
        const std::size_t comma = rest.find(',');
        // Without a comma the count is npos and the whole rest is taken, so there is at least one
        // part and parts[0] exists. A trailing comma leaves an empty part, which is refused below
        // as an unknown option.
        parts.push_back(rest.substr(0, comma));
        if (comma == std::string_view::npos) break;
        rest.remove_prefix(comma + 1);
    }

    // Built aside and assigned only at the end, so a bad option leaves the caller's format as it
    // was.
    PixelFormat f;
    f.text = std::string(value);
    if (parts[0] == "rgb565") {
        f.bytes = 2, f.flags = kfDirect | kfDirect565;
    } else if (parts[0] == "rgb555") {
        f.bytes = 2, f.flags = kfDirect | kfDirect555;
    } else if (parts[0] == "rgb888") {
        f.bytes = 3, f.flags = kfDirect | kfDirect888;
    } else if (parts[0] == "palette8") {
        f.bytes = 1, f.flags = kfPalette;
    } else {
        return fail("unknown format \"" + host::Printable(parts[0]) + "\" (rgb565, rgb555, rgb888, palette8)");
    }

    for (std::size_t i = 1; i < parts.size(); ++i) {
        const std::string_view option = parts[i];
        if (option == "landscape") {
            if (f.landscape) return fail("landscape given twice");
            f.landscape = true;
        } else if (option.substr(0, 6) == "pitch=") {
            if (f.pitchGiven) return fail("pitch given twice");
            // Only the form is checked here. Whether the pitch suits the display depends on the
            // screen's size, so ApplyPixelFormat decides that; a number past the limit arrives
            // there as 65,537 and is refused.
            if (!ParseNumber(option.substr(6), kMaxRowPitch, f.pitch)) return fail("pitch must be a whole number of bytes");
            f.pitchGiven = true;
        } else {
            return fail("unknown option \"" + host::Printable(option) + "\" (pitch=N, landscape)");
        }
    }
    format = f;
    return true;
}

// The display's format and pitches for its size; false when the pitch does not fit.
bool ApplyPixelFormat(const SettingValues& given, const PixelFormat& format, GXDisplayProperties& props,
                      std::string& error)
{
    // A landscape display keeps the rows of its portrait panel: the pixel to the right is a
    // panel row further on, the pixel below is one pixel back.
    const std::uint64_t rowPixels = format.landscape ? props.cyHeight : props.cxWidth;
    const std::uint64_t rows = format.landscape ? props.cxWidth : props.cyHeight;
    // For 240x320 in rgb565 a packed row is 240 * 2 = 480 bytes and there are 320 rows; with
    // landscape it is 320 * 2 = 640 bytes and 240 rows.
    const std::uint64_t packed = rowPixels * format.bytes;
    const std::uint64_t pitch = format.pitchGiven ? format.pitch : packed;
    if (pitch < packed || pitch > kMaxRowPitch)
 return Fail(error, given, Setting::PixelFormat, format.text,
                    "pitch must be from " + std::to_string(packed) + " (a packed row) to " +
                        std::to_string(kMaxRowPitch) + " bytes");
    // The earlier limits do not cover this: 65,536 bytes times 8192 rows would be 512 MiB. The
    // product is taken in 64 bits, so it does not wrap.
    if (pitch * rows > kMaxFrameBufferBytes)
        return Fail(error, given, Setting::PixelFormat, format.text, "the frame buffer would be larger than 256 MiB");

    // props is written only after both checks have passed. At 240x320 in rgb565 the x and y
    // pitches become 2 and 480, or 640 and -2 with landscape.
    props.cBPP = static_cast<std::int32_t>(format.bytes * 8);
    props.ffFormat = format.flags | (format.landscape ? kfLandscape : 0u);
    if (format.landscape) {
        props.cbxPitch = static_cast<std::int32_t>(pitch);
        props.cbyPitch = -static_cast<std::int32_t>(format.bytes);
    } else {
        props.cbxPitch = static_cast<std::int32_t>(format.bytes);
        props.cbyPitch = static_cast<std::int32_t>(pitch);
    }
    return true;
}

// "desktop" or "desktop/N", N a whole zoom: the display is the desktop's size divided by N.
bool ParseDesktopScreen(const SettingValues& given, std::string_view value, int& divisor, std::string& error)
{
    const std::string v = LowerCase(value);
    // False means only that the value is not of this form, and the caller then tries WIDTHxHEIGHT.
    // True with a divisor of -1 means that it was of this form but wrong, and error is already
    // set.
    if (v.rfind("desktop", 0) != 0) return false;
    if (v == "desktop") {
        divisor = 1;
        return true;
    }
    std::uint64_t n = 0;
    // v starts with "desktop" and is longer than it, so it has an eighth character and substr(8)
    // is in range. "desktop/" leaves empty text, which ParseNumber refuses.
    if (v[7] != '/' || !ParseNumber(std::string_view(v).substr(8), kMaxZoom, n) || n < 1 ||
        n > static_cast<std::uint64_t>(kMaxZoom)) {
        Fail(error, given, Setting::Screen, value, "desktop/N needs a whole number N from 1 to " + std::to_string(kMaxZoom));
        divisor = -1;
        return true;
    }
    divisor = static_cast<int>(n);
    return true;
}

// Zero is refused because in the settings a zoom of 0 means the largest that fits, which is asked
// for by leaving the setting empty.
bool ParseZoom(const SettingValues& given, std::string_view value, int& zoom, std::string& error)
{
    std::uint64_t z = 0;
    if (!ParseNumber(value, kMaxZoom, z) || z < 1 || z > static_cast<std::uint64_t>(kMaxZoom))
        return Fail(error, given, Setting::Zoom, value, "must be a whole number from 1 to " + std::to_string(kMaxZoom));
    zoom = static_cast<int>(z);
    return true;
}

// A relative name is looked for in the current folder, which --state-dir makes the state
// folder: the message says which.
std::string LookedIn(const std::string& path)
{
    std::error_code fault;
    // The error_code form does not throw for a folder that cannot be read; the message then simply
    // leaves the folder out.
    const std::filesystem::path here = std::filesystem::current_path(fault);
    if (!std::filesystem::path(path).is_relative() || fault) return {};
    return " in " + host::PrintablePath(here.string());
}

// Read and parsed a piece at a time: only the commands are kept, never the file's whole text.
bool ReadScript(const SettingValues& given, const std::string& path, CompactScript& script, std::string& error)
{
    const auto fail = [&](const std::string& reason) { return Fail(error, given, Setting::Input, path, reason); };
    std::FILE* file = host::OpenFile(path, "rb");
    if (file == nullptr) {
        // Kept at once, because the calls that build the message may change errno.
        const int failure = errno;
        return fail("cannot read the file" + LookedIn(path) + ": " + std::strerror(failure));
    }
    ScriptParser parser(script);
    ScriptParseError parseError;
    bool parsed = true;
    // If one piece ends in "ab" and the next begins with "c" and a newline, "ab" waits here and
    // the parser gets "abc" as one line.
    std::string partial;  // a line begun in an earlier piece
    std::size_t total = 0;
    // On the heap: the program must start with a small stack limit too.
    std::vector<char> chunk(64u << 10);
    int readError = 0;
    for (;;) {
        const std::size_t got = std::fread(chunk.data(), 1, chunk.size(), file);
        total += got;
        // Tested before the piece is parsed, so at most one chunk is read beyond the limit and
        // none of that chunk reaches the parser.
        if (total > kMaxScriptBytes) break;
        std::string_view piece(chunk.data(), got);
        while (parsed && !piece.empty()) {
            const std::size_t end = piece.find('\n');
            if (end == std::string_view::npos) {
                partial.append(piece);
                break;
            }
            if (partial.empty()) {
                // A line that lies wholly in this piece is parsed in place, without a copy. The
                // newline itself is not passed on.
                parsed = parser.Line(piece.substr(0, end), parseError);
            } else {
                partial.append(piece.substr(0, end));
                parsed = parser.Line(partial, parseError);
                partial.clear();
            }
            piece.remove_prefix(end + 1);
        }
        if (!parsed) break;
        if (got < chunk.size()) {
            // A short read means either the end of the file or a failure, and only ferror tells
            // them apart. EIO stands in when errno was not set, since zero here means that no
            // error happened.
            if (std::ferror(file)) readError = errno != 0 ? errno : EIO;
            break;
        }
    }
    std::fclose(file);
    if (readError != 0) return fail(std::string("cannot read the file: ") + std::strerror(readError));
    if (total > kMaxScriptBytes) {
        // The pieces before the limit was reached have already put their commands into script.
        script.clear();
        return fail("the file is larger than 64 MiB");
    }
    // The last line may lack a newline and is then still waiting in partial.
    if (parsed && !partial.empty()) parsed = parser.Line(partial, parseError);
    if (!parsed) {
        // Located as compilers do, so editors can jump to the line.
        error = given.Name(Setting::Input) + ": " + host::PrintablePath(path) + ":" + std::to_string(parseError.line) + ": " +
                parseError.message;
        return false;
    }
    return true;
}

bool EndsWithPng(std::string_view path)
{
    // The name must be longer than the ending, so a bare ".png" is refused. Letter case does not
    // matter.
    return path.size() > 4 && LowerCase(path.substr(path.size() - 4)) == ".png";
}

}  // namespace

bool LoadDeviceSettings(const SettingValues& given, EnvLookup environment, DeviceTable devices, DeviceSettings& settings,
                        std::string& error)
{
    // Copied from a kept default, not moved from a temporary: GCC 12 takes the temporary's
    // strings for uninitialised.
    static const DeviceSettings kDefaults;
    // A settings object used before keeps nothing from its earlier load.
    settings = kDefaults;
    settings.given = given;
    const auto get = [&given](Setting setting) -> std::string_view { return given.Value(setting); };
    const auto fail = [&](Setting setting, std::string_view value, const std::string& reason) {
        return Fail(error, given, setting, value, reason);
    };
    const auto call = [&given](Setting setting) { return given.Name(setting); };

    const std::string_view device = get(Setting::Device);
    const DeviceKind* named = nullptr;
    if (!device.empty()) {
        // A wrong name is reported before anything else is parsed; a missing one is settled
        // further down.
        named = FindDeviceKind(devices, device);
        if (named == nullptr) return fail(Setting::Device, device, "must be " + DeviceKindNames(devices));
    }

    const std::string_view screen = get(Setting::Screen);
    if (!screen.empty()) {
        // There are three outcomes: a valid desktop form, a faulty one marked by a negative
        // divisor, or another form left to ParseScreen.
        if (ParseDesktopScreen(given, screen, settings.desktopDivisor, error)) {
            if (settings.desktopDivisor < 0) return false;
        } else if (!ParseScreen(given, screen, settings.display.cxWidth, settings.display.cyHeight, error)) {
            return false;
        }
    }
    // The format's pitches follow the screen size, whether the format is given or not.
    if (const auto format = get(Setting::PixelFormat);
        !format.empty() && !ParsePixelFormat(given, format, settings.pixelFormat, error))
        return false;
    // For a desktop screen the real size is not known yet, so this works with the default size;
    // SetScreen repeats it once the desktop has been measured.
    if (!ApplyPixelFormat(given, settings.pixelFormat, settings.display, error)) return false;

    if (const auto zoom = get(Setting::Zoom); !zoom.empty() && !ParseZoom(given, zoom, settings.zoom, error)) return false;
    // A display of a desktop divided by N fills the desktop at zoom N.
    if (settings.zoom == 0 && settings.desktopDivisor > 0) settings.zoom = settings.desktopDivisor;

    const auto parseSwitch = [&](Setting setting, bool& on) {
        const std::string_view value = get(setting);
        // An empty value counts as success and leaves the default in place.
        if (value.empty()) return true;
        if (value != kSwitchOn && value != kSwitchOff) return fail(setting, value, "must be 0 or 1");
        on = value == kSwitchOn;
        return true;
    };
    if (!parseSwitch(Setting::FullScreen, settings.fullScreen) || !parseSwitch(Setting::Verbose, settings.verbose))
        return false;
    settings.recordPath = std::string(get(Setting::Record));

    const std::string_view clock = get(Setting::Clock);
    if (!clock.empty() && !ParseEither(given, Setting::Clock, clock, "virtual", ClockKind::Virtual, "real",
                                       ClockKind::Real, settings.clock, error))
        return false;

    if (const auto input = get(Setting::Input); !input.empty()) {
        settings.inputPath = std::string(input);
        if (!ReadScript(given, settings.inputPath, settings.script, error)) return false;
    }

    if (const auto shot = get(Setting::Screenshot); !shot.empty()) {
        if (!EndsWithPng(shot)) return fail(Setting::Screenshot, shot, "the file name must end in .png");
        settings.screenshotPath = std::string(shot);
    }

    // Asked last: a probe may open a video driver, the slowest test, and only the default needs it.
    if (named == nullptr && !devices.empty()) {
        // The table's order matters: its first entry is the fallback, and the first kind whose
        // probe says yes wins, so later kinds are not asked.
        named = devices[0];
        for (const DeviceKind* kind : devices) {
            if (kind->preferred != nullptr && kind->preferred(environment)) {
                named = kind;
                break;
            }
        }
    }
    if (named == nullptr) {
        error = "this build has no device to run on";
        return false;
    }
    settings.device = named;
    // The clock's default belongs to the device, so it can be filled in only now; a clock that was
    // given has been parsed above.
    if (clock.empty()) settings.clock = named->clock;
    if (settings.desktopDivisor > 0 && named->desktopSize == nullptr) {
        std::string reason = "the " + std::string(named->name) + " device has no desktop";
        for (const DeviceKind* kind : devices) {
            if (kind->desktopSize != nullptr) {
                // Suggests the first kind in the table that can tell a desktop's size. If there is
                // none, the plain reason above stands.
                reason = std::string("a desktop's size needs the ") + kind->name + " device (" + call(Setting::Device) +
                         "=" + kind->name + ")";
                break;
            }
        }
        return fail(Setting::Screen, screen, reason);
    }
    if (!settings.recordPath.empty() && !named->records)
        return fail(Setting::Record, settings.recordPath,
                    std::string("records what a window receives; ") + named->name + " runs take their input from " +
                        call(Setting::Input));
    // Recording over the script being played would lose the script.
    if (!settings.recordPath.empty() && !settings.inputPath.empty() &&
        host::SameFile(settings.recordPath, settings.inputPath)) {
        // The files themselves are compared by host::SameFile, not the two names as text.
        return fail(Setting::Record, settings.recordPath,
                    "is the file " + call(Setting::Input) + " plays; record into another file");
    }
    return true;
}

bool LoadDeviceSettings(EnvLookup lookup, DeviceTable devices, DeviceSettings& settings, std::string& error)
{
    // The same lookup serves twice: as the source of the settings and as the environment that the
    // devices' probes read.
    return LoadDeviceSettings(SettingValues::FromEnvironment(lookup), lookup, devices, settings, error);
}

bool SetScreen(DeviceSettings& settings, std::uint32_t width, std::uint32_t height, std::string& error)
{
    // Nobody typed this size, so its text is made here for CheckScreen to show as the value, such
    // as "1920x1080".
    const std::string size = std::to_string(width) + "x" + std::to_string(height);
    // Worked out on a copy, so a refused size leaves the current display untouched. The new sides
    // must be set before ApplyPixelFormat, which reads them from the copy.
    GXDisplayProperties display = settings.display;
    if (!CheckScreen(settings.given, size, width, height, error)) return false;
    display.cxWidth = width;
    display.cyHeight = height;
    if (!ApplyPixelFormat(settings.given, settings.pixelFormat, display, error)) return false;
    settings.display = display;
    // The size is now one in pixels, so a later attach with these settings does not ask the
    // desktop again. The zoom taken from the divisor while loading stays.
    settings.desktopDivisor = 0;
    return true;
}

}  // namespace nubilo::device
