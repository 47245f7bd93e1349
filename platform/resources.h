// The program's resources (strings, accelerator tables, icons, version record) are a table
// compiled into the program; the resource and version calls serve it for the program's own module.
#pragma once

#include "platform/device_backend.h"
#include "platform/win_api.h"

#include <cstddef>
#include <cstdint>
#include <string_view>
#include <vector>

namespace nubilo::platform {

struct StringResource {
    UINT id;
    const WCHAR* text;
};

struct AcceleratorTableResource {
    UINT id;
    const ACCEL* entries;
    std::size_t count;
};

// width x height palette indices, top row first, into colours entries of 0xRRGGBB.
struct IconImage {
    int width;
    int height;
    int colours;
    const std::uint8_t* indices;
    const std::uint32_t* palette;
};

struct IconResource {
    UINT id;
    const IconImage* images;
    std::size_t count;
    // The same icon in full colour with transparency, at sizes a desktop window shows: handed to
    // the device beside the images above, never served by LoadIconW.
    const IconPicture* pictures = nullptr;
    std::size_t pictureCount = 0;
};

// One entry of a string table of the version record, e.g. table u"080904b0", key u"FileVersion".
struct VersionStringResource {
    const WCHAR* table;
    const WCHAR* key;
    const WCHAR* value;
};

struct ResourceTable {
    const StringResource* strings;
    std::size_t stringCount;
    const AcceleratorTableResource* acceleratorTables;
    std::size_t acceleratorTableCount;
    const IconResource* icons;
    std::size_t iconCount;
    const VersionStringResource* versionStrings;
    std::size_t versionStringCount;
};

// The table is not copied and must live as long as the program; nullptr removes it.
void RegisterResources(const ResourceTable* table);

// True when table is one of the registered table's accelerator tables (LoadAcceleratorsW's
// handles point at them).
bool IsRegisteredAcceleratorTable(const AcceleratorTableResource* table);

// The version record's "ProductName" (the first table that has one), or empty: the name a
// desktop shows for the program's window.
std::u16string_view RegisteredProductName();

// The icon behind a LoadIconW handle of the registered table, or nullptr.
const IconResource* RegisteredIcon(HICON icon);

// The block GetFileVersionInfoW copies out: built from the registered version strings, empty
// when there are none.
std::vector<std::uint8_t> BuildVersionBlock();

}  // namespace nubilo::platform
