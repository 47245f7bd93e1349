/*
 * Gathers settings as text from the environment and from single arguments, finding each by walking
 * the setting table. Both sources store through Set, so value, name and the given mark change
 * together, and a later Set of the same setting wins. Overlay then lays one collection over
 * another. Values are not checked here.
 */
#include "device/setting_values.h"

namespace nubilo::device {

SettingValues::SettingValues()
{
    for (const SettingRow& row : SettingRows()) mValues[Index(row.setting)].name = row.variable;
}

SettingValues SettingValues::FromEnvironment(EnvLookup lookup)
{
    SettingValues values;
    if (lookup == nullptr) return values;
    for (const SettingRow& row : SettingRows()) {
        const char* value = lookup(row.variable);
        // Null means unset and leaves the entry alone; an empty variable is stored and counts as
        // given.
        if (value != nullptr) values.Set(row.setting, value, row.variable);
    }
    return values;
}

void SettingValues::Set(Setting setting, std::string_view value, std::string_view name)
{
    Entry& given = mValues[Index(setting)];
    given.value = std::string(value);
    given.name = std::string(name);
    given.given = true;
}

void SettingValues::Overlay(const SettingValues& over)
{
    // Entries not given are skipped, or their empty values would wipe out what is already here.
    for (std::size_t i = 0; i < mValues.size(); ++i)
        if (over.mValues[i].given) mValues[i] = over.mValues[i];
}

OptionRead ReadSettingOption(std::string_view argument, SettingValues& values, std::string& error)
{
    const std::size_t equals = argument.find('=');
    // Without '=' equals is npos, and substr then yields the whole argument.
    const std::string_view option = argument.substr(0, equals);
    const bool hasValue = equals != std::string_view::npos;
    for (const SettingRow& row : SettingRows()) {
        const bool on = option == row.option;
        const bool off = row.offOption != nullptr && option == row.offOption;
        if (!on && !off) continue;
        if (IsSwitch(row)) {
            if (hasValue) {
                error = std::string(option) + " takes no value (" + row.variable + "=0|1 does)";
                return OptionRead::Bad;
            }
            values.Set(row.setting, on ? kSwitchOn : kSwitchOff, option);
            return OptionRead::Read;
        }
        if (!hasValue) {
            const std::string name(option);
            error = name + " needs a value: " + name + "=" + (row.values != nullptr ? row.values : "NAME");
            return OptionRead::Bad;
        }
        // Only the first '=' splits, so --input=a=b.txt gives the value a=b.txt.
        values.Set(row.setting, argument.substr(equals + 1), option);
        return OptionRead::Read;
    }
    return OptionRead::NotASetting;
}

bool NamesASetting(const SettingValues& values, std::string_view message)
{
    for (const SettingRow& row : SettingRows()) {
        const std::string& name = values.Name(row.setting);
        // The strict size test keeps the index after the name in range, and the character there
        // stops --screen from matching a message about --screenshot.
        if (message.size() > name.size() && message.substr(0, name.size()) == name &&
            (message[name.size()] == '=' || message[name.size()] == ':'))
            return true;
    }
    return false;
}

}  // namespace nubilo::device
