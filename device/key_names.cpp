#include "device/key_names.h"

#include "device/key_table.h"
#include "platform/ascii_case.h"
#include "platform/win_api.h"

#include <cstddef>

namespace nubilo::device {

using platform::EqualsNoCase;

namespace {

// The SDL and DOM columns are the window's and the page's; here they are dropped unread.
#define NUBILO_SCRIPT_KEY(vk, name, otherName, sdl, otherSdl, dom, otherDom) {static_cast<WORD>(vk), name, otherName},
constexpr NamedKey kKeys[] = {NUBILO_KEY_TABLE(NUBILO_SCRIPT_KEY)};
#undef NUBILO_SCRIPT_KEY

struct NamedModifier {
    const char* name;
    BYTE flag;
};

// The first name of a flag is the one written; the others are only read.
constexpr NamedModifier kModifiers[] = {{"ctrl", FCONTROL}, {"control", FCONTROL}, {"shift", FSHIFT}, {"alt", FALT}};
// The order modifiers are written in.
constexpr BYTE kModifierOrder[] = {FCONTROL, FSHIFT, FALT};

const char* ModifierName(BYTE flag)
{
    for (const NamedModifier& m : kModifiers)
        if (m.flag == flag) return m.name;
    return "";
}

}  // namespace

std::span<const NamedKey> NamedKeys() { return kKeys; }

bool KeyFromName(std::string_view name, WORD& key)
{
    for (const NamedKey& k : kKeys) {
        if ((k.name != nullptr && EqualsNoCase(name, k.name)) || (k.otherName != nullptr && EqualsNoCase(name, k.otherName))) {
            key = k.key;
            return true;
        }
    }
    return false;
}

bool ModifierFromName(std::string_view name, BYTE& flag)
{
    for (const NamedModifier& m : kModifiers) {
        if (EqualsNoCase(name, m.name)) {
            flag = m.flag;
            return true;
        }
    }
    return false;
}

std::string KeyText(WORD key, BYTE modifiers)
{
    const char* name = nullptr;
    for (const NamedKey& k : kKeys)
        if (k.key == key && k.name != nullptr) name = k.name;
    if (name == nullptr) return "";
    std::string text;
    for (const BYTE flag : kModifierOrder) {
        if ((modifiers & flag) != 0) {
            text.append(ModifierName(flag));
            text.push_back('+');
        }
    }
    text.append(name);
    return text;
}

}  // namespace nubilo::device
