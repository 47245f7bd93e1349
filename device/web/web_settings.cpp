#include "device/web/web_device.h"
#include "device/web/web_page.h"
#include "device/message_text.h"

#include <cctype>
#include <map>
#include <string>

namespace nubilo::device::web {
namespace {

using device::DeviceSettings;

// The address's values under the desktop's names, for LoadDeviceSettings.
std::map<std::string, std::string>& Values()
{
    static std::map<std::string, std::string> values;
    return values;
}

const char* Lookup(const char* name)
{
    const auto found = Values().find(name);
    return found != Values().end() ? found->second.c_str() : nullptr;
}

// "NUBILO_SCREEN=0x0: ..." becomes "screen=0x0: ...", as the address spells it.
std::string AsAddressNames(const std::string& message)
{
    const std::string prefix = "NUBILO_";
    if (message.compare(0, prefix.size(), prefix) != 0) return message;
    std::size_t end = prefix.size();
    while (end < message.size() && message[end] != '=' && message[end] != ':') ++end;
    std::string name = message.substr(prefix.size(), end - prefix.size());
    for (char& c : name) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return name + message.substr(end);
}

}  // namespace

bool LoadPageSettings(device::DeviceTable devices, DeviceSettings& settings, std::string& error)
{
    static const char* const kNames[][2] = {
        {"screen", "NUBILO_SCREEN"}, {"pixel_format", "NUBILO_PIXEL_FORMAT"}, {"zoom", "NUBILO_ZOOM"},
        {"clock", "NUBILO_CLOCK"},   {"input", "NUBILO_INPUT"},               {"screenshot", "NUBILO_SCREENSHOT"},
    };
    Values().clear();
    for (const auto& [page, desktop] : kNames) {
        std::string value;
        if (!PageSetting(page, value)) continue;
        // Read as C text further on, a NUL would silently cut the value short.
        if (value.find('\0') != std::string::npos) {
            error = std::string(page) + "=" + Printable(value) + ": a value may not hold a NUL character";
            return false;
        }
        Values()[desktop] = value;
    }
    // The screenshot is offered on the page by its name; a folder in it would put it where
    // nothing is offered from.
    if (const std::string& shot = Values()["NUBILO_SCREENSHOT"]; shot.find_first_of("/\\") != std::string::npos) {
        error = "screenshot=" + PrintablePath(shot) + ": a file name without folders (no / or \\), e.g. end.png";
        return false;
    }

    // A message about the input script names it by its address, not by where the page put it.
    std::string address;
    PageSetting("input_address", address);
    const std::string inputFile = Values()["NUBILO_INPUT"];
    const auto fail = [&] {
        error = AsAddressNames(error);
        if (const std::size_t at = error.find(inputFile); !inputFile.empty() && at != std::string::npos)
            error.replace(at, inputFile.size(), address);
        return false;
    };

    if (!device::LoadDeviceSettings(&Lookup, devices, settings, error)) return fail();
    settings.screenshotName = "screenshot";
    if (Values()["NUBILO_SCREEN"].empty()) {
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
