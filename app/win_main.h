// The program's own start: start-up, the frame loop and the end of a run. Not the process's
// entry point: main (app/main.cpp, in the Windows build too; app/web_main.cpp on the page) calls
// it through RunOnDevice once the device is attached.
#pragma once

#include "platform/win_types.h"

int WinMain(HINSTANCE instance, HINSTANCE previousInstance, LPWSTR commandLine, int showCommand);

// True when the main window exists and the display is open.
bool InitInstance(HINSTANCE instance, int showCommand);

ATOM RegisterWindowClass(HINSTANCE instance, LPCWSTR className);
