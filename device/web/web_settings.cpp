#include "device/web/web_device.h"
#include "device/web/web_page.h"
#include "host/message_text.h"
#include "device/setting_table.h"

#include <string>

namespace nubilo::device::web {

using device::DeviceSettings;

bool LoadPageSettings(device::DeviceTable devices, DeviceSettings& settings, std::string& error)
{
    // The page's settings are the table's rows for the page, under their address names, so a
    // message about one names it as the address does.
    SettingValues given;
    for (const SettingRow& row : SettingRows()) {
        if ((row.scope & kOnPage) == 0) continue;
        const std::string name = PageName(row);
        std::string value;
        if (!PageSetting(name.c_str(), value)) continue;
        // Read as C text further on, a NUL would silently cut the value short.
        if (value.find('\0') != std::string::npos) {
            error = name + "=" + host::Printable(value) + ": a value may not hold a NUL character";
            return false;
        }
        given.Set(row.setting, value, name);
    }
    // The screenshot is offered on the page by its name; a folder in it would put it where
    // nothing is offered from.
    if (const std::string& shot = given.Value(Setting::Screenshot); shot.find_first_of("/\\") != std::string::npos) {
        error = given.Name(Setting::Screenshot) + "=" + host::PrintablePath(shot) +
                ": a file name without folders (no / or \\), e.g. end.png";
        return false;
    }

    // A message about the input script names it by its address, not by where the page put it.
    std::string address;
    PageSetting("input_address", address);
    const std::string inputFile = given.Value(Setting::Input);
    const auto fail = [&] {
        if (const std::size_t at = error.find(inputFile); !inputFile.empty() && at != std::string::npos)
            error.replace(at, inputFile.size(), address);
        return false;
    };

    // The page has no environment: the device is the build's only one.
    if (!device::LoadDeviceSettings(given, nullptr, devices, settings, error)) return fail();
    if (given.Value(Setting::Screen).empty()) {
        // The display the viewport holds at the zoom asked for, or at the page's choice.
        std::uint32_t width = 0;
        std::uint32_t height = 0;
        int zoom = 0;
        DefaultScreen(settings.zoom, width, height, zoom);
        if (!device::SetScreen(settings, width, height, error)) return fail();
        if (settings.zoom == 0) settings.zoom = zoom;
    }
    return true;
}

}  // namespace nubilo::device::web
