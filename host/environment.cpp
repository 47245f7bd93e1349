/*
 * Hands back getenv's own pointer, uncopied, so a later setenv may invalidate it.
 */
#include "host/environment.h"

#include <cstdlib>

namespace nubilo::host {

const char* HostEnvironmentValue(const char* name) { return std::getenv(name); }

}  // namespace nubilo::host
