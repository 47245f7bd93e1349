// The names input scripts give keys and modifiers, in both directions: the script reader turns
// names into keys, the recorder keys into names, from the same table.
//   keys       a-z, 0-9, f1-f12, escape (or esc), return (or enter), space; any letter case
//   modifiers  ctrl (or control), shift, alt, written before the key with '+': "ctrl+shift+q"
#pragma once

#include "platform/win_types.h"

#include <span>
#include <string>
#include <string_view>

namespace nubilo::device {

// A key of the key table (device/key_table.h) as scripts know it: its names, nullptr for none.
struct NamedKey {
    WORD key;
    const char* name;       // the one written
    const char* otherName;  // also read
};
std::span<const NamedKey> NamedKeys();

// For the error messages: the names a script may use.
inline constexpr const char* kKeyNameList = "a-z, 0-9, f1-f12, escape, return, space";
inline constexpr const char* kModifierNameList = "ctrl, shift, alt";

// False when the name is no key's.
bool KeyFromName(std::string_view name, WORD& key);
// False when the name is no modifier's; flag is FCONTROL, FSHIFT or FALT.
bool ModifierFromName(std::string_view name, BYTE& flag);

// The script text of a key with the modifier flags held, e.g. "ctrl+q", modifiers in the order
// ctrl, shift, alt; empty for a key that has no name.
std::string KeyText(WORD key, BYTE modifiers);

}  // namespace nubilo::device
