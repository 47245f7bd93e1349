// The desktop's window device has no place in a browser: the settings' probe for it answers no.
#include "platform/window_device.h"

namespace nubilo::platform {

bool CanOpenWindowDevice() { return false; }

}  // namespace nubilo::platform
