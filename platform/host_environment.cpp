/*
 * Looks names up with getenv, whose bytes pass through unconverted.
 */
#include "platform/host_environment.h"

#include <cstdlib>

namespace nubilo::platform {

const char* HostEnvironmentValue(const char* name) { return std::getenv(name); }

}  // namespace nubilo::platform
