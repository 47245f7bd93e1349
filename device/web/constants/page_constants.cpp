// Writes nubilo_constants.js, the facts the page (web/) shares with the program, so the page
// never keeps its own copy: the event codes it queues, the modifier flags and virtual keys, the keys' DOM codes, the
// settings' limits (an input script's size too), the default display's cell bound, the exit
// button's size and the colour widening of the frame.
// Built for node with the browser build and run by it (cmake/NubiloWeb.cmake).
#include "device/device_settings.h"
#include "device/key_table.h"
#include "device/web/web_page.h"
#include "effect/exit_button.h"
#include "platform/rgb565.h"
#include "platform/win_api.h"

#include <cstdio>

namespace {

using nubilo::device::web::PageEventKind;

int Code(PageEventKind kind) { return static_cast<int>(kind); }

struct DomKey {
    const char* code;
    const char* otherCode;
    int key;
};

// The SDL columns are the window's; the page reads the DOM codes only.
#define NUBILO_DOM_KEY(vk, name, otherName, sdl, otherSdl, dom, otherDom) {dom, otherDom, static_cast<int>(vk)},
constexpr DomKey kDomKeys[] = {NUBILO_KEY_TABLE(NUBILO_DOM_KEY)};
#undef NUBILO_DOM_KEY

// KeyboardEvent.code to virtual key: the keys the page passes on, and only those.
void KeyCodes()
{
    std::printf("  keyCodes: Object.freeze({");
    const char* separator = " ";
    for (const DomKey& k : kDomKeys) {
        for (const char* code : {k.code, k.otherCode}) {
            if (code == nullptr) continue;
            std::printf("%s%s: %d", separator, code, k.key);
            separator = ", ";
        }
    }
    std::printf(" }),\n");
}

void Table(const char* name, std::uint32_t maximum, std::uint32_t (*widen)(std::uint32_t))
{
    std::printf("  %s: [", name);
    for (std::uint32_t v = 0; v <= maximum; ++v) std::printf("%s%u", v == 0 ? "" : ", ", widen(v));
    std::printf("],\n");
}

}  // namespace

int main()
{
    std::printf("// Made by device/web/constants/page_constants.cpp with the browser build; do not edit.\n");
    std::printf("self.NubiloBuild = Object.freeze({\n");
    std::printf("  event: Object.freeze({ penDown: %d, penMove: %d, penUp: %d, keyDown: %d, keyUp: %d, activate: %d, "
                "capture: %d, close: %d, stop: %d }),\n",
                Code(PageEventKind::PenDown), Code(PageEventKind::PenMove), Code(PageEventKind::PenUp),
                Code(PageEventKind::KeyDown), Code(PageEventKind::KeyUp), Code(PageEventKind::Activate),
                Code(PageEventKind::Capture), Code(PageEventKind::Close), Code(PageEventKind::Stop));
    std::printf("  modifier: Object.freeze({ shift: %d, control: %d, alt: %d }),\n", FSHIFT, FCONTROL, FALT);
    KeyCodes();
    std::printf("  maxScreenSide: %u,\n  maxScreenPixels: %llu,\n  maxZoom: %d,\n", nubilo::device::kMaxScreenSide,
                static_cast<unsigned long long>(nubilo::device::kMaxScreenPixels), nubilo::device::kMaxZoom);
    std::printf("  defaultCellBound: %u,\n", nubilo::device::web::kDefaultCellBound);
    std::printf("  maxScriptBytes: %zu,\n", nubilo::device::kMaxScriptBytes);
    // A page with no one to answer the exit button's box keeps the pen off it.
    std::printf("  exitButtonSize: %d,\n", nubilo::effect::kExitButtonSize);
    // The screen widens each channel as every picture of the display does.
    Table("widenRed", 31, nubilo::platform::Widen5);
    Table("widenGreen", 63, nubilo::platform::Widen6);
    Table("widenBlue", 31, nubilo::platform::Widen5);
    std::printf("});\n");
    return std::fflush(stdout) == 0 ? 0 : 1;
}
