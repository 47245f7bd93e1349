/*
 * Holds the program's resources as static tables and registers them with the platform by address.
 * kResources ties the groups together, each as a pointer followed by its count. InitInstance and
 * WinMain later ask for the strings, icon and accelerators by the same IDs.
 */
#include "app/program_resources.h"

#include "app/build_settings.h"
#include "app/icon_images.h"
#include "platform/resources.h"

#include <iterator>

namespace {

using nubilo::platform::AcceleratorTableResource;
using nubilo::platform::IconResource;
using nubilo::platform::ResourceTable;
using nubilo::platform::StringResource;
using nubilo::platform::VersionStringResource;

constexpr StringResource kStrings[] = {
    {IDS_APP_TITLE, u"Quorin"},
    {IDS_WINDOW_CLASS, u"QUORIN"},
};

// FVIRTKEY makes the letters virtual-key codes, so Ctrl+Q works with or without Caps Lock; its
// IDOK reaches WndProc as a WM_COMMAND.
constexpr ACCEL kAccelerators[] = {
    {FVIRTKEY | FCONTROL | FNOINVERT, 'A', IDM_SELECT_ALL},
    {FVIRTKEY | FCONTROL | FNOINVERT, 'Q', IDOK},
};

constexpr AcceleratorTableResource kAcceleratorTables[] = {
    {IDR_ACCELERATORS, kAccelerators, std::size(kAccelerators)},
};

// Dynamically initialised (the picture count comes from the generated file); read only once
// the program runs.
const IconResource kIcons[] = {
    {IDI_APP_ICON, kProgramIconImages, std::size(kProgramIconImages), kProgramIconPictures, kProgramIconPictureCount},
};

// GetVersionString looks up FileVersion under 080904b0, so that key must match in both places.
constexpr VersionStringResource kVersionStrings[] = {
    {u"080904b0", u"FileVersion", nubilo::app::kProgramVersion},
    {u"080904b0", u"ProductVersion", nubilo::app::kProgramVersion},
    {u"080904b0", u"ProductName", u"Nubilo"},
};

constexpr ResourceTable kResources = {
    kStrings,       std::size(kStrings), kAcceleratorTables, std::size(kAcceleratorTables),
    kIcons,         std::size(kIcons),   kVersionStrings,    std::size(kVersionStrings),
};

}  // namespace

namespace nubilo::app {

void RegisterProgramResources() { platform::RegisterResources(&kResources); }

}  // namespace nubilo::app
