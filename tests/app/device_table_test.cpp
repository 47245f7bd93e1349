// The desktop build's devices: every name NUBILO_DEVICE takes, the headless device first.
#include "app/device_table.h"
#include "device/device_settings.h"
#include "device/headless_device.h"
#include "device/sdl/window_kind.h"

#include <gtest/gtest.h>

#include <cstring>

namespace {

// Lookup receives just a variable's name, so the current case's value reaches it through this
// pointer, set before each load.
const char* gDevice = nullptr;
// Other names give null, as getenv does for an unset variable, which keeps the real environment
// out of the test.
const char* Lookup(const char* name) { return std::strcmp(name, "NUBILO_DEVICE") == 0 ? gDevice : nullptr; }

TEST(DeviceTable, EachNameFindsItsDeviceAndAnyOtherIsRefusedWithTheList)
{
    struct Case {
        const char* name;
        const nubilo::device::DeviceKind* device;  // nullptr: refused
    };
    // The capital in "Window" checks that a name is accepted in another case too.
    const Case cases[] = {
        {"headless", &nubilo::device::kHeadlessDevice},
        {"Window", &nubilo::device::kWindowDevice},
        {"toaster", nullptr},
    };
    for (const Case& c : cases) {
        gDevice = c.name;
        nubilo::device::DeviceSettings settings;
        std::string error;
        const bool loaded = nubilo::device::LoadDeviceSettings(Lookup, nubilo::app::DeviceKinds(), settings, error);
        ASSERT_EQ(loaded, c.device != nullptr) << c.name << ": " << error;
        if (loaded) {
            EXPECT_EQ(settings.device, c.device) << c.name;
        } else {
            // The message repeats the value as given: "toaster" yields "NUBILO_DEVICE=toaster:
            // must be headless or window".
            EXPECT_EQ(error, std::string("NUBILO_DEVICE=") + c.name + ": must be headless or window");
        }
    }
    EXPECT_EQ(nubilo::app::DeviceKinds()[0], &nubilo::device::kHeadlessDevice);
}

}  // namespace
