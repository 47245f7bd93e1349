// Tells the effect where the display's next frame will be, so that each step's rows go straight
// into it. Called by the entry points once the display exists; without it the rows go through
// the effect's own image.
#pragma once

namespace nubilo::app {

void JoinEffectToDisplay();

}  // namespace nubilo::app
