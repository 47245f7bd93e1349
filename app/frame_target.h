// Gives the effect the call that tells where the display's next frame will be, so that each
// step's rows go straight into it. Made once per run before the device is attached (the display
// does not exist yet: the call is asked at every step, when it does); without it the rows go
// through the effect's own image.
#pragma once

namespace nubilo::app {

void JoinEffectToDisplay();

}  // namespace nubilo::app
