// The two images of icon group 101, 32x32 and 16x16 in 16 colours each, made at build time by
// icon/make_icons.
#pragma once

#include "platform/resources.h"

extern const nubilo::platform::IconImage kProgramIconImages[2];

// The window's full-colour picture beside them (a count of 0 in builds without one).
extern const nubilo::platform::IconPicture kProgramIconPictures[1];
extern const std::size_t kProgramIconPictureCount;
