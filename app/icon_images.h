// The two images of icon group 101, 32x32 and 16x16 in 16 colours each, made at build time by
// icon/make_icons.
#pragma once

#include "platform/resources.h"

extern const nubilo::platform::IconImage kProgramIconImages[2];
