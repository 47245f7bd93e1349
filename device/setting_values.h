// The device settings as given, before they are checked: a text value for each, with the name
// it was given under (NUBILO_ZOOM, --zoom, zoom), so that a message about it names what the
// user wrote. The environment gives them, the command line's given over them win.
#pragma once

#include "device/device_kind.h"
#include "device/setting_table.h"

#include <array>
#include <string>
#include <string_view>

namespace nubilo::device {

class SettingValues {
public:
    // Nothing given; each setting is named by its variable.
    SettingValues();

    // Each setting's variable through lookup (getenv-like), named by the variable.
    static SettingValues FromEnvironment(EnvLookup lookup);

    // The setting was given as value under name. An empty value means its default, and still
    // counts as given: it wins over the environment's.
    void Set(Setting setting, std::string_view value, std::string_view name);

    // Each setting given in over replaces this one's, name and all.
    void Overlay(const SettingValues& over);

    // Empty where the default holds.
    const std::string& Value(Setting setting) const { return mValues[Index(setting)].value; }
    bool Given(Setting setting) const { return mValues[Index(setting)].given; }
    // What a message calls the setting.
    const std::string& Name(Setting setting) const { return mValues[Index(setting)].name; }

private:
    static std::size_t Index(Setting setting) { return static_cast<std::size_t>(setting); }

    struct Entry {
        std::string value;
        std::string name;
        bool given = false;
    };
    std::array<Entry, kSettingCount> mValues;
};

// One command-line argument: --screen=VALUE for a setting that takes a value, --fullscreen or
// --window for a switch. Given so, the setting is named by its option in messages.
enum class OptionRead { NotASetting, Read, Bad };
OptionRead ReadSettingOption(std::string_view argument, SettingValues& values, std::string& error);

// True when message starts with the name one of these settings is given under, followed by
// '=' or ':' (NUBILO_RECORD=x: ...): it speaks of that setting already.
bool NamesASetting(const SettingValues& values, std::string_view message);

}  // namespace nubilo::device
