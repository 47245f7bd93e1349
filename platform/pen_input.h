// The pen as every device hands it over, and the one place that turns it into the program's
// messages. A device passes points as it sees them (window pixels, page pixels) with the place
// and zoom of the display in that view; PenInput maps them to display pixels, clamps them to the
// display once, ignores a press off the display (the black border around it is no pen), drops
// moves and releases while the pen is up, and holds a release in the queue until a step of the
// frame loop has seen its press: a tap of any length, however fast, reaches exactly one step.
// Whether the pen is down lives here, with the queue, and in the program's own fields; devices
// keep none of it.
//
// Input scripts are not live input: their lines reach the program as written, through
// QueueScriptPen, so a down and an up with no wait between them stay within one step, as the
// script says, and a script's frames stay exact.
#pragma once

#include "platform/win_types.h"

#include <cstdint>

namespace nubilo::platform {

enum class PenChange { Down, Move, Up };

// Where the display sits in a device's view: display pixel (x, y) covers the view's points from
// (left + x * zoom, top + y * zoom) to zoom - 1 past them. The default is display pixels.
struct PenView {
    std::int64_t left = 0;
    std::int64_t top = 0;
    std::int64_t zoom = 1;  // below 1 counts as 1
};

// A view point as a display pixel, neither clamped nor checked: it may lie off the display.
struct DisplayPoint {
    std::int64_t x = 0;
    std::int64_t y = 0;
};
DisplayPoint ViewToDisplay(const PenView& view, std::int64_t x, std::int64_t y);
// True when the point is on the display of the given size.
bool IsOnDisplay(DisplayPoint point, std::uint32_t width, std::uint32_t height);

// Live pen input from a device, for the program window.
void PenInput(PenChange change, std::int64_t x, std::int64_t y, const PenView& view = {});

// An input script's pen line: message is WM_LBUTTONDOWN, WM_MOUSEMOVE or WM_LBUTTONUP at display
// pixel (x, y), clamped to the display and queued as it stands.
void QueueScriptPen(UINT message, std::int64_t x, std::int64_t y);

}  // namespace nubilo::platform
