// The calls between the web device and its page (web/nubilo_page.js): the page keeps the
// canvas, the dialogs and the list of outputs; the device asks it for input and hands it frames.
#pragma once

#include <cstdint>
#include <string>

namespace nubilo::device::web {

// What the page saw since the last call, one event at a time.
enum class PageEventKind : std::int32_t {
    None = 0,
    PenDown = 1,
    PenMove = 2,
    PenUp = 3,
    KeyDown = 4,    // a = virtual key, b = modifier flags, c = 1 for an auto-repeat
    KeyUp = 5,
    Activate = 6,   // a = 1 shown and focused, 0 hidden or blurred
    Capture = 7,    // F12 or the page's capture button
    Close = 8,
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

// The display the viewport holds when the address names none, and the zoom it is shown at.
void DefaultScreen(int zoom, std::uint32_t& width, std::uint32_t& height, int& chosenZoom);

// Sizes the canvas for a width x height display at an integer zoom (0: the page picks one).
void SetUpCanvas(int width, int height, int zoom, const char* title);

// Shows an RGBA picture of width x height pixels on the canvas.
void ShowFrame(const std::uint8_t* rgba, int width, int height);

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
