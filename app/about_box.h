// The two message boxes the user sees: the about box after a run and the unsupported-display message.
#pragma once

namespace nubilo::app {

void ShowAboutBox();
void ShowUnsupportedDisplayMessage();

}  // namespace nubilo::app
