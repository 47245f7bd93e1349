// The message queue's side of the pen (window_system.cpp): whether it is down, and the release
// that waits for a step to see its press. Only pen_input.cpp queues through it.
#pragma once

#include "platform/pen_input.h"
#include "platform/win_types.h"

namespace nubilo::platform {

// A pen change at a display pixel already clamped to the display. A press while the pen is down
// is a move; a move or a release while it is up is dropped.
void QueuePenChange(PenChange change, WORD x, WORD y);

}  // namespace nubilo::platform
