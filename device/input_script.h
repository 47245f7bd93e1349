// The headless device's input: a small text script, one command a line, read before the run.
//   wait N            the next N steps of the frame loop go by before the next line
//   down X Y          pen down at display pixel (X, Y); move X Y, up X Y likewise
//   key ctrl+q        a key press with the modifiers held (ctrl, shift, alt; a-z, 0-9, f1-f12,
//                     escape, return, space)
//   activate 0|1      the window loses or gains activation and focus
//   close             a close request to the window
//   screenshot F.png  the frame buffer as it is now, as PNG
//   capture F.tga     the program's own screen capture to F.tga
// Blank lines and lines whose first non-blank character is '#' are skipped.
#pragma once

#include "platform/win_types.h"

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace nubilo::device {

enum class ScriptCommandKind { Wait, PenDown, PenMove, PenUp, Key, Activate, Close, Screenshot, Capture };

struct ScriptCommand {
    ScriptCommandKind kind = ScriptCommandKind::Wait;
    int line = 0;                // 1-based line of the script it came from
    std::uint64_t passes = 0;    // Wait: steps
    std::int32_t x = 0;          // pen commands: display pixel (any larger number held as the
                                 // nearest 32-bit one), clamped to the display when delivered
    std::int32_t y = 0;
    WORD virtualKey = 0;         // Key
    BYTE modifiers = 0;          // Key: FCONTROL | FSHIFT | FALT
    bool active = false;         // Activate
    std::string path;            // Screenshot, Capture
};

class CompactScript;  // device/compact_script.h

struct ScriptParseError {
    int line = 0;
    std::string message;  // what is wrong with the line, without the file or line number
};

// Parses a whole script. On the first bad line returns false with its number and a reason;
// commands then holds the lines before it.
bool ParseInputScript(std::string_view text, CompactScript& commands, ScriptParseError& error);

// The same, fed one line at a time (without its '\n') as a file is read, so the file's text
// need never be held whole.
class ScriptParser {
public:
    explicit ScriptParser(CompactScript& commands);  // empties commands
    bool Line(std::string_view line, ScriptParseError& error);

private:
    CompactScript& mCommands;
    int mLine = 0;
};

}  // namespace nubilo::device
