#include "platform/display_support.h"

GXDisplayProperties gDisplayProps{};

bool IsDisplaySupported(const GXDisplayProperties& props)
{
    // Widened so a huge width cannot overflow the row-size comparison.
    const std::int64_t packedRow = static_cast<std::int64_t>(props.cxWidth) * 2;
    return props.cBPP == 16 && props.cbxPitch == 2 && static_cast<std::int64_t>(props.cbyPitch) == packedRow &&
           (props.ffFormat & kfDirect565) != 0;
}

bool IsDisplaySupported() { return IsDisplaySupported(gDisplayProps); }
