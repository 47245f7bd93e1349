// The pen of a run that nobody watches closely (a screen saver, a web page's background): a slow
// built-in path, given as an input script so that the picture stays exact and replayable, step
// for step, like any scripted run. Played in a loop, it never ends the run: the host does.
#pragma once

#include "device/compact_script.h"

#include <cstdint>
#include <string>

namespace nubilo::device {

// One lap of the path for a display of this size: four slow strokes along a figure that fills
// the middle of the display, each followed by a rest with the pen up so the heat can fade. No
// point of it is on the exit button, the exitButtonSide square at the top right (the effect's
// kExitButtonSize, which the caller passes on), unless the button covers the whole display; every
// one is on the display. The lap begins and ends with the pen up.
CompactScript AmbientScript(std::uint32_t width, std::uint32_t height, int exitButtonSide);

// The same lap as input-script text (device/input_script.h): what a page or a headless run is
// given to show the same picture, step for step.
std::string AmbientScriptText(std::uint32_t width, std::uint32_t height, int exitButtonSide);

// Steps one lap takes.
inline constexpr std::uint64_t kAmbientLapSteps = 4 * (150 * 3 + 60);

}  // namespace nubilo::device
