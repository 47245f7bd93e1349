// The name of a window class's single-instance lock, usable as a file name and as the name of a
// system object: safe bytes stay, the rest is hex-escaped; a very long name is shortened to a
// hash so a socket path made of it stays short.
#pragma once

#include <string>
#include <string_view>

namespace nubilo::platform {

std::string InstanceName(std::u16string_view className);

}  // namespace nubilo::platform
