// The calls between the web device and its page (web/nubilo_page.js): the page keeps the
// canvas, the dialogs and the list of outputs; the device asks it for input and hands it frames.
#pragma once

#include <cstdint>
#include <string>

namespace nubilo::device::web {

// Without screen=, the display the page picks holds at most this many cells; a larger viewport
// gets a larger zoom, so that any screen keeps up the step rate.
inline constexpr std::uint32_t kDefaultCellBound = 2'100'000;

// What the page saw since the last call, one event at a time. The page takes the codes from
// the generated nubilo_constants.js (page_constants.cpp).
enum class PageEventKind : std::int32_t {
    None = 0,
    PenDown = 1,
    PenMove = 2,
    PenUp = 3,
    KeyDown = 4,    // a = virtual key, b = modifier flags, c = 1 for an auto-repeat
    KeyUp = 5,
    Activate = 6,   // a = 1 shown, 0 hidden (a visible page out of focus stays active)
    Capture = 7,    // F12 or the page's capture button
    Close = 8,
    Stop = 9,       // the page starts the run again (a new size): the frame loop ends at once
};
struct PageEvent {
    PageEventKind kind = PageEventKind::None;
    std::int32_t a = 0;  // pen: display x
    std::int32_t b = 0;  // pen: display y
    std::int32_t c = 0;
};
bool TakePageEvent(PageEvent& event);

// A setting from the page's address (name in lower case, e.g. "screen"); false when absent.
bool PageSetting(const char* name, std::string& value);

// The display the viewport holds when the address names none, and the zoom it is shown at (0:
// the page's own choice, which may depend on the device-pixel ratio).
void DefaultScreen(int zoom, std::uint32_t& width, std::uint32_t& height, int& chosenZoom);

// Sizes the canvas for a width x height RGB565 display at an integer zoom (0: the page picks one).
// True when the page shows RGBA (its 2D canvas), false when it takes the RGB565 rows (WebGL).
bool SetUpCanvas(int width, int height, int zoom);

// Shows a frame of width x height pixels, rows pitch bytes apart from pixel (0, 0) at rows: RGB565
// or, where SetUpCanvas asked for it, opaque RGBA. steps is the number of steps run so far, for
// the page's stats.
void ShowFrame(const std::uint8_t* rows, int width, int height, int pitch, std::uint64_t steps);

// Gives the event loop back until the next animation frame (real clock) or the next turn of
// the event loop (virtual clock, where every pass has a step to run).
void YieldToPage(bool untilAnimationFrame);

// A modal dialog with one OK button; returns when it is pressed.
void ShowDialog(const std::string& caption, const std::string& text);

// Offers each file of the current directory written since the last call as a download link;
// download also starts the download of the newest one.
void PublishOutputs(bool download);

// The run is over: the report goes on the page and the title says so.
void EndRun(int exitCode, const std::string& error);

// The browser's high-resolution clock, in milliseconds.
double NowMilliseconds();

}  // namespace nubilo::device::web
