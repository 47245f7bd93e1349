// The procedure of the program's one window: effect set-up, activation, close, stylus input.
#pragma once

#include "platform/win_api.h"

extern SHACTIVATEINFO gActivateInfo;

LRESULT WndProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
