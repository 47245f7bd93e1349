/*
 * Builds the lock name by escaping the class name's UTF-8 bytes behind a fixed prefix, then swaps
 * an overlong result for a hash.
 */
#include "platform/instance_name.h"

#include "platform/wide_text.h"

#include <cstdint>
#include <cstdio>

namespace nubilo::platform {

std::string InstanceName(std::u16string_view className)
{
    const std::string utf8 = Utf16ToUtf8(className);
    std::string stem = "nubilo-";
    static const char kHex[] = "0123456789abcdef";
    for (const char c : utf8) {
        const auto b = static_cast<unsigned char>(c);
        if ((b >= 'a' && b <= 'z') || (b >= 'A' && b <= 'Z') || (b >= '0' && b <= '9') || b == '-' || b == '_') {
            stem += c;
        } else {
            stem += '%';
            // A space (0x20) becomes "%20"; escaping '%' itself keeps different class names apart.
            stem += kHex[b >> 4];
            stem += kHex[b & 0xF];
        }
    }
    if (stem.size() > 48) {
        // FNV-1a over the unescaped bytes; the result is always 7 + 16 = 23 characters.
        std::uint64_t hash = 1469598103934665603ull;
        for (const char c : utf8) hash = (hash ^ static_cast<unsigned char>(c)) * 1099511628211ull;
        char text[40];
        std::snprintf(text, sizeof text, "nubilo-%016llx", static_cast<unsigned long long>(hash));
        stem = text;
    }
    return stem;
}

}  // namespace nubilo::platform
