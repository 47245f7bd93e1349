// Numbers read from attribute text the way the runtime's atoi and atof read them, but without
// their undefined corners: leading white space skipped, longest valid prefix used, no number
// reads as 0, and no value of the text can make the conversion itself undefined.
#pragma once

#include <cstdint>

namespace nubilo::config {

// atoi as glibc on a 64-bit host does it: strtol's value (saturated at the 64-bit limits when
// the text overflows them) cut to its low 32 bits, two's complement. "99999999999" gives
// 1215752191, "4294967296" gives 0; anything that fits 32 bits reads as written.
std::int32_t TextToInt(const char* text);

// atof: strtod of the text ("nan", "inf", hex and out-of-range values included).
double TextToDouble(const char* text);

// double to float as the hardware rounds it, without the undefined out-of-range conversion:
// finite values beyond float's range give +-FLT_MAX or +-inf as round-to-nearest would.
float NarrowToFloat(double value);

}  // namespace nubilo::config
