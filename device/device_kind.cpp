/*
 * Finds a device kind by name and lists the names for messages, both in table order.
 */
#include "device/device_kind.h"

#include "platform/ascii_case.h"

namespace nubilo::device {

const DeviceKind* FindDeviceKind(DeviceTable table, std::string_view name)
{
    // Only the name asked for is lowered; the table's names must already be lower case.
    const std::string lower = platform::LowerCase(name);
    for (const DeviceKind* kind : table)
        if (lower == kind->name) return kind;
    return nullptr;
}

std::string DeviceKindNames(DeviceTable table)
{
    std::string names;
    for (std::size_t i = 0; i < table.size(); ++i) {
        if (i > 0) names += i + 1 == table.size() ? " or " : ", ";
        names += table[i]->name;
    }
    return names;
}

}  // namespace nubilo::device
