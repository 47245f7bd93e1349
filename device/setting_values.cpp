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
    for (std::size_t i = 0; i < mValues.size(); ++i)
        if (over.mValues[i].given) mValues[i] = over.mValues[i];
}

bool NamesASetting(const SettingValues& values, std::string_view message)
{
    for (const SettingRow& row : SettingRows()) {
        const std::string& name = values.Name(row.setting);
        if (message.size() > name.size() && message.substr(0, name.size()) == name &&
            (message[name.size()] == '=' || message[name.size()] == ':'))
            return true;
    }
    return false;
}

}  // namespace nubilo::device
