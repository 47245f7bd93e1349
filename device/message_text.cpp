#include "device/message_text.h"

namespace nubilo::device {
namespace {

void AppendEscaped(std::string& out, std::string_view text, bool inQuotes)
{
    static const char kHex[] = "0123456789abcdef";
    for (const char c : text) {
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
    AppendEscaped(out, text, true);
    out += '"';
    return out;
}

}  // namespace nubilo::device
