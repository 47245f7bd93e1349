// The two message boxes the user sees: the about box after a run and the unsupported-display message.
#pragma once

void ShowAboutBox();
void ShowUnsupportedDisplayMessage();
