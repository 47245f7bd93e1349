/*
 * Carries the device's calls into the page's JavaScript and turns the answers into C++ types. Only
 * numbers and pointers cross over: an answer of several parts is written by the script into a
 * small array on the caller's stack, and text crosses as UTF-8. Yielding and showing a dialog
 * suspend the program until the page's promise settles; the other bridges are plain calls that
 * never await.
 */
#include "device/web/web_page.h"

#include <emscripten.h>

#include <cstdlib>

// Each call goes to Module.nubilo, which web/nubilo_page.js sets up before the program starts.

// clang-format off
EM_JS(int, nubilo_take_event, (std::int32_t* out), {
    const e = Module.nubilo.takeEvent();
    if (!e) return 0;
    HEAP32[(out >> 2) + 0] = e[0];
    HEAP32[(out >> 2) + 1] = e[1] | 0;
    HEAP32[(out >> 2) + 2] = e[2] | 0;
    HEAP32[(out >> 2) + 3] = e[3] | 0;
    return 1;
});

// The length comes apart from the text: a value may hold a NUL character, which the C text
// would hide.
EM_JS(char*, nubilo_setting, (const char* name, std::int32_t* length), {
    const value = Module.nubilo.setting(UTF8ToString(name));
    if (value === null || value === undefined) return 0;
    const size = lengthBytesUTF8(value) + 1;
    const text = _malloc(size);
    stringToUTF8(value, text, size);
    HEAP32[length >> 2] = size - 1;
    return text;
});

EM_JS(void, nubilo_default_screen, (int zoom, std::int32_t* out), {
    const s = Module.nubilo.defaultScreen(zoom);
    HEAP32[(out >> 2) + 0] = s.width;
    HEAP32[(out >> 2) + 1] = s.height;
    HEAP32[(out >> 2) + 2] = s.zoom;
});

EM_JS(int, nubilo_set_up_canvas, (int width, int height, int zoom), {
    return Module.nubilo.setUpCanvas(width, height, zoom) ? 1 : 0;
});

// The pixels are not copied here: rows arrives as a byte offset into the program's memory. The
// buffer is looked up at each call because growing the memory replaces it.
EM_JS(void, nubilo_show_frame, (const std::uint8_t* rows, int width, int height, int pitch, double steps), {
    Module.nubilo.showFrame(HEAPU8.buffer, rows, width, height, pitch, steps);
});

// The await hands control to the browser's event loop, and the C++ caller resumes only when the
// promise settles.
EM_ASYNC_JS(void, nubilo_yield, (int untilAnimationFrame), {
    await Module.nubilo.yieldToPage(untilAnimationFrame !== 0);
});

EM_ASYNC_JS(void, nubilo_dialog, (const char* caption, const char* text), {
    await Module.nubilo.showDialog(UTF8ToString(caption), UTF8ToString(text));
});

EM_JS(void, nubilo_publish_outputs, (int download), {
    Module.nubilo.publishOutputs(download !== 0);
});

EM_JS(void, nubilo_end_run, (int exitCode, const char* error), {
    Module.nubilo.endRun(exitCode, UTF8ToString(error));
});
// clang-format on

namespace nubilo::device::web {

// When no event waits, this returns false and leaves event as it was.
bool TakePageEvent(PageEvent& event)
{
    std::int32_t raw[4] = {};
    if (nubilo_take_event(raw) == 0) return false;
    event.kind = static_cast<PageEventKind>(raw[0]);
    event.a = raw[1];
    event.b = raw[2];
    event.c = raw[3];
    return true;
}

bool PageSetting(const char* name, std::string& value)
{
    std::int32_t length = 0;
    // An empty setting still gets one byte for its terminator, so null means only that the setting
    // is absent. The block comes from _malloc in the script and is freed here once copied.
    char* text = nubilo_setting(name, &length);
    if (text == nullptr) return false;
    value.assign(text, static_cast<std::size_t>(length > 0 ? length : 0));
    std::free(text);
    return true;
}

void DefaultScreen(int zoom, std::uint32_t& width, std::uint32_t& height, int& chosenZoom)
{
    std::int32_t raw[3] = {};
    nubilo_default_screen(zoom, raw);
    // A size that is not positive becomes 1, as a negative one would turn huge when made unsigned;
    // such a zoom becomes 0.
    width = raw[0] > 0 ? static_cast<std::uint32_t>(raw[0]) : 1u;
    height = raw[1] > 0 ? static_cast<std::uint32_t>(raw[1]) : 1u;
    chosenZoom = raw[2] > 0 ? raw[2] : 0;
}

bool SetUpCanvas(int width, int height, int zoom) { return nubilo_set_up_canvas(width, height, zoom) != 0; }

void ShowFrame(const std::uint8_t* rows, int width, int height, int pitch, std::uint64_t steps)
{
    // A double holds whole step counts exactly up to 2^53.
    nubilo_show_frame(rows, width, height, pitch, static_cast<double>(steps));
}

void YieldToPage(bool untilAnimationFrame) { nubilo_yield(untilAnimationFrame ? 1 : 0); }

void ShowDialog(const std::string& caption, const std::string& text) { nubilo_dialog(caption.c_str(), text.c_str()); }

void PublishOutputs(bool download) { nubilo_publish_outputs(download ? 1 : 0); }

void EndRun(int exitCode, const std::string& error) { nubilo_end_run(exitCode, error.c_str()); }

double NowMilliseconds() { return emscripten_get_now(); }

}  // namespace nubilo::device::web
