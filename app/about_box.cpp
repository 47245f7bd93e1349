/*
 * Builds both boxes' text from the homepage set by the build, puts the version in the about box's
 * caption, and shows each without an owner window.
 */
#include "app/about_box.h"

#include "app/build_settings.h"
#include "app/run_info.h"
#include "platform/win_api.h"

#include <string>

namespace nubilo::app {

void ShowAboutBox()
{
    std::u16string version;
    // The result can be ignored: on failure version already holds "Unknown Version", which the
    // caption then shows.
    GetVersionString(version);
    const std::u16string caption = u"Nubilo ver " + version;
    const std::u16string text = std::u16string(u"Project homepage : ") + kProjectHomepage;
    MessageBoxW(nullptr, text.c_str(), caption.c_str(), MB_OK);
}

void ShowUnsupportedDisplayMessage()
{
    const std::u16string text = std::u16string(u"Device not supported, pls submit your RunInfo.txt to ") +
                                kProjectHomepage + u" so I can support your device!";
    MessageBoxW(nullptr, text.c_str(), u"Doh!", MB_OK);
}

}  // namespace nubilo::app
