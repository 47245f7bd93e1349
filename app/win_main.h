// Entry point of the program: start-up, the frame loop and the end of a run.
#pragma once

#include "platform/win_types.h"

int WinMain(HINSTANCE instance, HINSTANCE previousInstance, LPWSTR commandLine, int showCommand);

// True when the main window exists and the display is open.
bool InitInstance(HINSTANCE instance, int showCommand);

ATOM RegisterWindowClass(HINSTANCE instance, LPCWSTR className);
