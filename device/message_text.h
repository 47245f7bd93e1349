// Text from outside (a setting's value, a script's word) inside a one-line error message.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace nubilo::device {

// Control bytes (below 0x20, and 0x7F) written as \xHH, so the message stays one line.
std::string Printable(std::string_view text);

// Printable, in double quotes, with '"' and '\' written as \xHH too, so the quotes show where
// the text ends. Text longer than kQuotedMaxBytes is cut there and marked as cut after the
// closing quote, with its whole length: "abc..."... (cut, 67108864 bytes in all).
inline constexpr std::size_t kQuotedMaxBytes = 80;
std::string Quoted(std::string_view text);

}  // namespace nubilo::device
