// A kind of device a build runs on: one line of the program's device table (app/device_table.cpp).
// Adding a device is its folder and that line; the settings, the start and the stop take every
// kind alike.
#pragma once

#include "platform/device_backend.h"

#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <string_view>

namespace nubilo::device {

struct DeviceSettings;

enum class ClockKind { Virtual, Real };

// getenv-like lookup of a setting; nullptr when unset.
using EnvLookup = const char* (*)(const char* name);

struct DeviceKind {
    // NUBILO_DEVICE's value, in lower case.
    const char* name;
    // True where this device should be the one used when none is named (a display server
    // answers). The default is the first kind that says so, else the table's first. nullptr:
    // never asks to be.
    bool (*preferred)(EnvLookup lookup);
    // Opens the device, the display already configured for settings; nullptr with a reason.
    // settings stay where they are until the device is closed, so a device reads them there.
    std::unique_ptr<platform::DeviceBackend> (*open)(const DeviceSettings& settings, std::string& error);
    // The clock when NUBILO_CLOCK is not given.
    ClockKind clock;
    // The desktop's size, for NUBILO_SCREEN=desktop[/N]; nullptr: the device has no desktop.
    bool (*desktopSize)(std::uint32_t& width, std::uint32_t& height, std::string& error);
    // NUBILO_RECORD: input reaches it from a user, which a recorder can write down.
    bool records;
};

using DeviceTable = std::span<const DeviceKind* const>;

// The kind of this name in any letter case, or nullptr.
const DeviceKind* FindDeviceKind(DeviceTable table, std::string_view name);

// "a, b or c": the names, for a message that lists the choices.
std::string DeviceKindNames(DeviceTable table);

}  // namespace nubilo::device
