// Brings a configured colour fraction into 0.0 to 1.0.
#pragma once

namespace nubilo::effect {

// Values inside 0 to 1 come back unchanged. Above 1, whole units come off while the value is
// over 1, so 1.5 gives 0.5 but 2.0 and 3.0 give 1.0; below 0 whole units go on until it is at
// least 0, so -0.25 gives 0.75 and -1.0 gives 0.0. In constant time for every float: NaN gives
// 0.0, +inf 1.0, -inf 0.0, and magnitudes past float's integer precision (always whole) give
// 1.0 above and 0.0 below, as the unit steps would if they could still change the value.
float WrapToUnit(float v);

}  // namespace nubilo::effect
