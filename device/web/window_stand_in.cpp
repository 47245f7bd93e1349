// The desktop's window device has no place in a browser: the settings' probe for it answers no.
#include "device/window_device.h"

namespace nubilo::device {

bool CanOpenWindowDevice() { return false; }

}  // namespace nubilo::device
