#include "app/device_table.h"

#if defined(__EMSCRIPTEN__)
#include "device/web/web_device.h"
#else
#include "device/headless_device.h"
#include "device/sdl/window_kind.h"
#endif

namespace nubilo::app {
namespace {

// One line a device. Where none is named, the first that asks to be the default is taken
// (the window, where a display server answers), else the first.
const device::DeviceKind* const kDevices[] = {
#if defined(__EMSCRIPTEN__)
    &device::web::kWebDevice,
#else
    &device::kHeadlessDevice,
    &device::kWindowDevice,
#endif
};

}  // namespace

device::DeviceTable DeviceKinds() { return kDevices; }

}  // namespace nubilo::app
