// The program's compiled-in resources: window strings, accelerators, icon, version record.
#pragma once

#include "platform/win_types.h"

inline constexpr UINT IDS_APP_TITLE = 1;     // window title
inline constexpr UINT IDS_WINDOW_CLASS = 3;  // window class name
inline constexpr WORD IDR_ACCELERATORS = 3;
inline constexpr WORD IDI_APP_ICON = 101;
inline constexpr WORD IDM_SELECT_ALL = 40003;  // Ctrl+A: has no handler

namespace nubilo::app {

// Makes the table available to the resource and version calls; idempotent.
void RegisterProgramResources();

}  // namespace nubilo::app
