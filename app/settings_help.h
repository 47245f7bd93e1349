// The device settings' part of --help, written from the settings table
// (device/setting_table.h), so the terminal never tells a different story from the parser.
#pragma once

#include "device/device_kind.h"

#include <string>

namespace nubilo::app {

// Each setting: its option(s) and variable with their values, then its help, default and the
// devices it applies to, wrapped to 79 columns. devices: the values of the device setting.
std::string SettingsHelp(device::DeviceTable devices);

}  // namespace nubilo::app
