/*
 * Turns script words into virtual key codes and modifier flags, and back again. Letters, digits
 * and function keys are worked out from their characters, while the named keys and the modifiers
 * come from two small tables that both directions search. Reading ignores case and writing gives
 * lower case, so each part KeyText writes reads back as the same key or flag.
 */
#include "device/key_names.h"

#include "platform/ascii_case.h"
#include "platform/win_api.h"

#include <cstddef>
#include <cstdio>

namespace nubilo::device {

using platform::AsciiLower;
using platform::EqualsNoCase;

namespace {

struct Named {
    const char* name;
    unsigned value;
};

// The first name of a value is the one written; the others are only read.
constexpr Named kKeys[] = {
    {"escape", VK_ESCAPE}, {"esc", VK_ESCAPE}, {"return", VK_RETURN}, {"enter", VK_RETURN}, {"space", VK_SPACE},
};
constexpr Named kModifiers[] = {{"ctrl", FCONTROL}, {"control", FCONTROL}, {"shift", FSHIFT}, {"alt", FALT}};
// The order modifiers are written in.
constexpr BYTE kModifierOrder[] = {FCONTROL, FSHIFT, FALT};

template <std::size_t N>
const char* FirstName(const Named (&table)[N], unsigned value)
{
    for (const Named& n : table)
        if (n.value == value) return n.name;
    return nullptr;
}

}  // namespace

bool KeyFromName(std::string_view name, WORD& key)
{
    if (name.size() == 1) {
        const char c = AsciiLower(name.front());
        if (c >= 'a' && c <= 'z') {
            // A letter's key code is its capital's ASCII code: 'q' is 16 past 'a', so it becomes
            // 'A' + 16, which is 'Q'.
            key = static_cast<WORD>('A' + (c - 'a'));
            return true;
        }
        if (c >= '0' && c <= '9') {
            key = static_cast<WORD>(c);
            return true;
        }
    }
    // f1 to f12, without leading zeros.
    if (name.size() >= 2 && name.size() <= 3 && AsciiLower(name.front()) == 'f' && name[1] >= '1' && name[1] <= '9') {
        unsigned n = static_cast<unsigned>(name[1] - '0');
        if (name.size() == 3) {
            if (name[2] < '0' || name[2] > '9') return false;
            n = n * 10 + static_cast<unsigned>(name[2] - '0');
        }
        // "f12" gives 1 * 10 + 2 = 12 and passes; "f13" stops here. A bare "f" was already taken
        // as the letter above.
        if (n > 12) return false;
        key = static_cast<WORD>(VK_F1 + (n - 1));
        return true;
    }
    for (const Named& n : kKeys) {
        if (EqualsNoCase(name, n.name)) {
            key = static_cast<WORD>(n.value);
            return true;
        }
    }
    return false;
}

bool ModifierFromName(std::string_view name, BYTE& flag)
{
    for (const Named& n : kModifiers) {
        if (EqualsNoCase(name, n.name)) {
            flag = static_cast<BYTE>(n.value);
            return true;
        }
    }
    return false;
}

std::string KeyText(WORD key, BYTE modifiers)
{
    // Zero-filled, so a single character put in name[0] is already terminated. A table name longer
    // than seven characters would be cut short by snprintf.
    char name[8] = {};
    if (key >= 'A' && key <= 'Z') {
        name[0] = static_cast<char>(key - 'A' + 'a');
    } else if (key >= '0' && key <= '9') {
        name[0] = static_cast<char>(key);
    } else if (key >= VK_F1 && key <= VK_F12) {
        std::snprintf(name, sizeof name, "f%d", key - VK_F1 + 1);
    } else if (const char* named = FirstName(kKeys, key)) {
        std::snprintf(name, sizeof name, "%s", named);
    } else {
        return "";
    }
    std::string text;
    for (const BYTE flag : kModifierOrder) {
        if ((modifiers & flag) != 0) {
            // FirstName returns null for an unknown value, which append must not get, so each flag
            // in kModifierOrder needs an entry in kModifiers.
            text.append(FirstName(kModifiers, flag));
            text.push_back('+');
        }
    }
    text.append(name);
    return text;
}

}  // namespace nubilo::device
