/*
 * Holds the settings as one constant table and answers questions about its rows. A setting's
 * number is also its row index, so RowOf reads the array directly, while SettingRows hands the
 * same array to code that walks every setting. Checks at compile time keep table and enum in step.
 * IsSwitch and PageName keep no data of their own: they derive their answers from a row's text.
 */
#include "device/setting_table.h"

#include "platform/ascii_case.h"

namespace nubilo::device {
namespace {

constexpr unsigned kOnDesktop = kOnHeadless | kOnWindow;

// The values text also steers parsing: a row with "0|1" there is a switch, whose option takes no
// value. Verbose has no off option, so on the command line it can only be turned on, while
// NUBILO_VERBOSE=0 turns it off.
constexpr SettingRow kRows[] = {
    {Setting::Device, "NUBILO_DEVICE", "--device", nullptr, nullptr, nullptr,
     "window where DISPLAY or WAYLAND_DISPLAY names a display server that answers, else headless", kOnDesktop,
     "what runs the program: headless (a frame buffer in memory, scripted input) or window (an SDL window); a window "
     "asked for that cannot open is an error",
     false},
    {Setting::Screen, "NUBILO_SCREEN", "--screen", nullptr, "WxH|desktop|desktop/N", "240x320", "240x320", kOnEvery,
     "the display's size in pixels, each side 1 to 8192, at most 33177600 pixels; in a window also the desktop's "
     "size divided by N (1 to 16), which fills the monitor at zoom N",
     false},
    {Setting::PixelFormat, "NUBILO_PIXEL_FORMAT", "--pixel-format", nullptr,
     "FORMAT[,pitch=N][,landscape]", "rgb565", "rgb565", kOnEvery,
     "the display's pixels, FORMAT rgb565, rgb555, rgb888 or palette8, and its row pitch in bytes; only packed "
     "rgb565 is driven, the others show the unsupported-display message",
     false},
    {Setting::Zoom, "NUBILO_ZOOM", "--zoom", nullptr, "N", nullptr,
     "N of desktop/N, else the largest that fits the screen's work area", kOnWindow | kOnPage,
     "the window's whole-number zoom as it opens, 1 to 16", false},
    {Setting::FullScreen, "NUBILO_FULLSCREEN", "--fullscreen", "--window", "0|1", "0",
     "0; started with --state-dir, as the last such run left the window", kOnWindow,
     "1 (--fullscreen) starts the window in full screen, 0 (--window) as a window", false},
    {Setting::Record, "NUBILO_RECORD", "--record", nullptr, "FILE", nullptr, "none", kOnWindow,
     "writes what the window receives as an input script, as the run goes", true},
    {Setting::Clock, "NUBILO_CLOCK", "--clock", nullptr, "virtual|real", nullptr, "virtual headless, real in a window",
     kOnEvery,
     "virtual: every pass of the frame loop runs exactly one step (136/4096 s), so runs are the same on every "
     "machine; real: the host's monotonic clock",
     false},
    {Setting::Input, "NUBILO_INPUT", "--input", nullptr, "FILE", nullptr, "headless: a built-in demo; else none",
     kOnEvery, "an input script, read and checked before the run; a scripted run answers its own message boxes",
     true},
    {Setting::Screenshot, "NUBILO_SCREENSHOT", "--screenshot", nullptr, "FILE.png", nullptr, "none", kOnEvery,
     "writes the last frame as a PNG when the program ends", true},
    {Setting::Verbose, "NUBILO_VERBOSE", "--verbose", nullptr, "0|1", "0", "0", kOnWindow,
     "1 (--verbose) also tells what is no news, such as the way the window presents its frames", false},
};
// The array takes its size from its rows, so a forgotten row would otherwise compile and RowOf
// would read past the end.
static_assert(std::size(kRows) == kSettingCount);

// The count alone misses two swapped rows: with Zoom and PixelFormat exchanged, index 2 would hold
// setting 3 and this returns false.
constexpr bool InSettingOrder()
{
    for (std::size_t i = 0; i < std::size(kRows); ++i)
        if (static_cast<std::size_t>(kRows[i].setting) != i) return false;
    return true;
}
static_assert(InSettingOrder(), "RowOf indexes the rows by Setting");

}  // namespace

std::span<const SettingRow> SettingRows() { return kRows; }

const SettingRow& RowOf(Setting setting) { return kRows[static_cast<std::size_t>(setting)]; }

// Compares the text, not the pointer, as one side is a string_view. The null test must come first,
// since Device has no values and a string_view cannot be made from a null pointer.
bool IsSwitch(const SettingRow& row) { return row.values != nullptr && row.values == kSwitchValues; }

std::string PageName(const SettingRow& row)
{
    constexpr std::string_view prefix = "NUBILO_";
    std::string_view name = row.variable;
    // substr stops at the end of a shorter name, so the comparison is in range for any variable.
    // NUBILO_PIXEL_FORMAT loses 7 characters and becomes pixel_format.
    if (name.substr(0, prefix.size()) == prefix) name.remove_prefix(prefix.size());
    return platform::LowerCase(name);
}

}  // namespace nubilo::device
