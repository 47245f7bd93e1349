// Text from outside (a setting's value, a script's word, a file name) inside a one-line
// message: control bytes are escaped, so the message stays one line and nothing reaches the
// terminal as a command, and long text is cut, so one bad value never makes a line of
// megabytes.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace nubilo::host {

// Where text is cut: a script's words and setting values at 80 bytes; a file name at the
// longest path the system opens, so any name that can be a file is shown whole.
inline constexpr std::size_t kQuotedMaxBytes = 80;
inline constexpr std::size_t kPathMaxBytes = 4096;

// Control bytes (below 0x20, and 0x7F) written as \xHH. Text longer than maxBytes is cut there,
// at a character boundary, and marked with its whole length: abc... (cut, 67108864 bytes in all).
std::string Printable(std::string_view text, std::size_t maxBytes = kQuotedMaxBytes);

// Printable with a file name's limit.
std::string PrintablePath(std::string_view path);

// "nubilo: message" and a line end on stderr, every control byte in message escaped as
// Printable does and nothing cut: for the lines the program ends with, whose words may come
// from anywhere (an argument, the environment, a path).
void PrintProgramError(std::string_view message);

// Printable, in double quotes, with '"' and '\' written as \xHH too, so the quotes show where
// the text ends; a cut is marked after the closing quote: "abc..."... (cut, 100000 bytes in all).
std::string Quoted(std::string_view text);

}  // namespace nubilo::host
