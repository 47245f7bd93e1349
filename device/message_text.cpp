/*
 * Copies outside text into a message, writing the bytes that would break the line or blur its
 * closing quote as \xHH.
 */
#include "device/message_text.h"

namespace nubilo::device {
namespace {

void AppendEscaped(std::string& out, std::string_view text, bool inQuotes)
{
    static const char kHex[] = "0123456789abcdef";
    for (const char c : text) {
        // Unsigned, since a plain char of 0x80 or more may be negative and would then pass as a
        // control byte.
        const auto byte = static_cast<unsigned char>(c);
        if (byte < 0x20 || byte == 0x7F || (inQuotes && (c == '"' || c == '\\'))) {
            out += "\\x";
            out += kHex[byte >> 4];
            out += kHex[byte & 0xF];
        } else {
            out += c;
        }
    }
}

}  // namespace

std::string Printable(std::string_view text)
{
    std::string out;
    AppendEscaped(out, text, false);
    return out;
}

std::string Quoted(std::string_view text)
{
    std::string out = "\"";
    if (text.size() <= kQuotedMaxBytes) {
        AppendEscaped(out, text, true);
        out += '"';
        return out;
    }
    // Cut at a character boundary: never half of a UTF-8 sequence.
    std::size_t cut = kQuotedMaxBytes;
    while (cut > 0 && (static_cast<unsigned char>(text[cut]) & 0xC0) == 0x80) --cut;
    // If a three-byte character fills bytes 79 to 81, cut steps back from 80 to 79 and the
    // character is left out whole.
    AppendEscaped(out, text.substr(0, cut), true);
    out += "\"... (cut, " + std::to_string(text.size()) + " bytes in all)";
    return out;
}

}  // namespace nubilo::device
