// The device settings as the environment, the command line and a page's address give them: any
// bytes through LoadDeviceSettings (from the environment, and from options read by
// ReadSettingOption) and LoadPageSettings. Input line N is the value of the setting table's Nth
// row (an empty line leaves it unset). Traps when accepted settings break what a device relies
// on (a display within the limits, pitches that hold the frame, a device from the table), or
// when a refusal would not be one short, clean line.
#include "device/device_settings.h"
#include "device/headless_device.h"
#include "host/message_text.h"
#include "device/setting_table.h"
#include "device/setting_values.h"
#include "device/web/web_device.h"
#include "device/web/web_page.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <map>
#include <string>
#include <string_view>

namespace {

std::map<std::string, std::string> gValues;  // under each setting's variable and page name

const char* Lookup(const char* name)
{
    const auto found = gValues.find(name);
    return found != gValues.end() ? found->second.c_str() : nullptr;
}

bool DesktopSize(std::uint32_t& width, std::uint32_t& height, std::string&)
{
    width = 1920;
    height = 1080;
    return true;
}

// A window-like kind beside the headless one: it has a desktop and records.
const nubilo::device::DeviceKind kDesktopKind{"window", nullptr, nullptr, nubilo::device::ClockKind::Real,
                                              &DesktopSize, true};
const nubilo::device::DeviceKind* const kKinds[] = {&nubilo::device::kHeadlessDevice, &kDesktopKind};

void Check(bool condition)
{
    if (!condition) __builtin_trap();
}

void CheckRefusal(const std::string& error)
{
    Check(!error.empty());
    for (const char c : error) Check(static_cast<unsigned char>(c) >= 0x20 && c != 0x7f);
    // Values are cut in messages; a file name is shown up to the longest path, its control
    // bytes escaped in four.
    Check(error.size() < 4 * nubilo::host::kPathMaxBytes + 1000);
}

void CheckAccepted(const nubilo::device::DeviceSettings& s)
{
    using namespace nubilo::device;
    Check(s.device == kKinds[0] || s.device == kKinds[1]);
    Check(s.zoom >= 0 && s.zoom <= kMaxZoom);
    const GXDisplayProperties& d = s.display;
    Check(d.cxWidth >= 1 && d.cxWidth <= kMaxScreenSide && d.cyHeight >= 1 && d.cyHeight <= kMaxScreenSide);
    Check(std::uint64_t{d.cxWidth} * d.cyHeight <= kMaxScreenPixels);
    const std::uint64_t bytes = static_cast<std::uint64_t>(d.cBPP) / 8;
    Check(bytes >= 1 && bytes <= 3);
    // Every pixel lies inside a frame buffer of at most the limit's bytes.
    const std::uint64_t x = static_cast<std::uint64_t>(std::llabs(d.cbxPitch));
    const std::uint64_t y = static_cast<std::uint64_t>(std::llabs(d.cbyPitch));
    Check(x <= kMaxRowPitch && y <= kMaxRowPitch);
    Check((d.cxWidth - 1) * x + (d.cyHeight - 1) * y + bytes <= kMaxFrameBufferBytes);
    if (!s.screenshotPath.empty()) Check(s.screenshotPath.size() > 4);
    if (s.desktopDivisor > 0) Check(s.device->desktopSize != nullptr);
    if (!s.recordPath.empty()) Check(s.device->records);
}

}  // namespace

// The page's side of the address, from the fuzzer's values.
namespace nubilo::device::web {

bool PageSetting(const char* name, std::string& value)
{
    const auto found = gValues.find(name);
    if (found == gValues.end()) return false;
    value = found->second;
    return true;
}

void DefaultScreen(int zoom, std::uint32_t& width, std::uint32_t& height, int& chosenZoom)
{
    chosenZoom = zoom > 0 ? zoom : 2;
    width = 1024 / static_cast<std::uint32_t>(chosenZoom);
    height = 768 / static_cast<std::uint32_t>(chosenZoom);
}

}  // namespace nubilo::device::web

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    using nubilo::device::Setting;
    std::string_view text(reinterpret_cast<const char*>(data), size);
    gValues.clear();
    for (const nubilo::device::SettingRow& row : nubilo::device::SettingRows()) {
        const std::size_t end = text.find('\n');
        const std::string_view value = text.substr(0, end);
        // The script is a file that is read: its path is never fuzzed (its text has a target
        // of its own).
        if (!value.empty() && row.setting != Setting::Input) {
            gValues[row.variable] = std::string(value);
            gValues[nubilo::device::PageName(row)] = std::string(value);
        }
        if (end == std::string_view::npos) break;
        text.remove_prefix(end + 1);
    }

    // The same values as options: --name=VALUE, a switch's 1 and 0 as its two options.
    {
        nubilo::device::SettingValues options;
        std::string error;
        bool read = true;
        for (const nubilo::device::SettingRow& row : nubilo::device::SettingRows()) {
            const auto found = gValues.find(row.variable);
            if (found == gValues.end() || !read) continue;
            const std::string& value = found->second;
            const std::string argument = row.offOption != nullptr && value == "1"   ? std::string(row.option)
                                         : row.offOption != nullptr && value == "0" ? std::string(row.offOption)
                                                                                    : row.option + ("=" + value);
            const auto result = nubilo::device::ReadSettingOption(argument, options, error);
            Check(result != nubilo::device::OptionRead::NotASetting);
            if (result == nubilo::device::OptionRead::Bad) {
                CheckRefusal(error);
                read = false;
            }
        }
        if (read) {
            nubilo::device::DeviceSettings settings;
            const auto nothing = [](const char*) -> const char* { return nullptr; };
            if (nubilo::device::LoadDeviceSettings(options, nothing, kKinds, settings, error))
                CheckAccepted(settings);
            else
                CheckRefusal(error);
        }
    }

    for (const bool page : {false, true}) {
        nubilo::device::DeviceSettings settings;
        std::string error;
        const bool ok = page ? nubilo::device::web::LoadPageSettings(kKinds, settings, error)
                             : nubilo::device::LoadDeviceSettings(&Lookup, kKinds, settings, error);
        if (ok)
            CheckAccepted(settings);
        else
            CheckRefusal(error);
    }
    return 0;
}
