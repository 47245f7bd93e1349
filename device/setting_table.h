// The device settings, one line each: the only place their names (the environment variable,
// the command-line option, the page address's name), values, defaults, the devices they apply
// to and their help are kept. The environment, the command line and the page's address are
// read through it, --help prints it, and a test holds the README, the manual page and the
// browser page's documentation to it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>

namespace nubilo::device {

// A new setting is a name here, a row in setting_table.cpp and its reading in
// LoadDeviceSettings; --help, the command line, the page and the documentation checks follow
// from the row.
enum class Setting : std::uint8_t {
    Device,
    Screen,
    PixelFormat,
    Zoom,
    FullScreen,
    Record,
    Clock,
    Input,
    Screenshot,
    Verbose,
};
inline constexpr std::size_t kSettingCount = 10;

// The devices a setting means something on.
enum SettingScope : unsigned {
    kOnHeadless = 1u,
    kOnWindow = 2u,
    kOnPage = 4u,  // the browser page, which takes it from its address under PageName()
    kOnEvery = kOnHeadless | kOnWindow | kOnPage,
};

struct SettingRow {
    Setting setting;
    const char* variable;   // NUBILO_SCREEN
    const char* option;     // --screen, which takes =VALUE; a switch's option takes none and sets it on
    const char* offOption;  // a switch's option that sets it off, or nullptr
    // The values as --help shows them; nullptr for NUBILO_DEVICE, whose values are the build's
    // device kinds.
    const char* values;
    const char* defaultValue;  // the default as a value, or nullptr where it depends on the run
    const char* defaultText;   // the default in words
    unsigned scope;
    const char* help;       // what it does, one sentence without the default
    bool namesFile;         // the value is a file name: messages show it whole
};

// A switch is a setting of these values: NUBILO_FULLSCREEN=1 is --fullscreen, =0 --window.
inline constexpr std::string_view kSwitchValues = "0|1";
inline constexpr std::string_view kSwitchOn = "1";
inline constexpr std::string_view kSwitchOff = "0";
bool IsSwitch(const SettingRow& row);

// Every row, in the order of Setting and of --help.
std::span<const SettingRow> SettingRows();

const SettingRow& RowOf(Setting setting);

// The page address's name of a setting: its variable without NUBILO_, in lower case
// (pixel_format=...).
std::string PageName(const SettingRow& row);

}  // namespace nubilo::device
