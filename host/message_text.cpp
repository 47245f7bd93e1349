/*
 * Turns untrusted bytes into message text: the callers choose a limit and whether quotes count,
 * CutAt finds where the raw text ends, AppendEscaped writes that part and CutMark adds the full
 * size. Cutting comes before escaping, so limits count input bytes and the result can be longer.
 * PrintProgramError alone skips the cut.
 */
#include "host/message_text.h"

#include <cstdio>

namespace nubilo::host {
namespace {

void AppendEscaped(std::string& out, std::string_view text, bool inQuotes)
{
    static const char kHex[] = "0123456789abcdef";
    for (const char c : text) {
        // Unsigned, because where char is signed a UTF-8 byte such as 0xC3 would be negative and
        // be escaped as a control byte.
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

// Never half of a UTF-8 sequence.
std::size_t CutAt(std::string_view text, std::size_t maxBytes)
{
    // Callers pass only text longer than maxBytes, so text[cut] exists: it is the first byte
    // dropped. With a two-byte character at 79 and 80 and a limit of 80, cut steps back to 79.
    std::size_t cut = maxBytes;
    while (cut > 0 && (static_cast<unsigned char>(text[cut]) & 0xC0) == 0x80) --cut;
    return cut;
}

std::string CutMark(std::size_t size) { return "... (cut, " + std::to_string(size) + " bytes in all)"; }

}  // namespace

std::string Printable(std::string_view text, std::size_t maxBytes)
{
    std::string out;
    if (text.size() <= maxBytes) {
        AppendEscaped(out, text, false);
        return out;
    }
    AppendEscaped(out, text.substr(0, CutAt(text, maxBytes)), false);
    out += CutMark(text.size());
    return out;
}

void PrintProgramError(std::string_view message)
{
    std::string line = "nubilo: ";
    AppendEscaped(line, message, false);
    line += '\n';
    std::fwrite(line.data(), 1, line.size(), stderr);
}

std::string PrintablePath(std::string_view path) { return Printable(path, kPathMaxBytes); }

std::string Quoted(std::string_view text)
{
    std::string out = "\"";
    if (text.size() <= kQuotedMaxBytes) {
        AppendEscaped(out, text, true);
        out += '"';
        return out;
    }
    AppendEscaped(out, text.substr(0, CutAt(text, kQuotedMaxBytes)), true);
    out += '"';
    out += CutMark(text.size());
    return out;
}

}  // namespace nubilo::host
