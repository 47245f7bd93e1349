// The headless device's input script: any bytes through the parser. Traps when a parsed script
// breaks what the device relies on, or when an error would not be one clear line.
#include "device/compact_script.h"
#include "device/input_script.h"
#include "platform/win_api.h"

#include <cstddef>
#include <cstdint>
#include <string_view>

namespace {

void Check(bool condition)
{
    // Unlike assert, this stays active when NDEBUG is defined.
    if (!condition) __builtin_trap();
}

// Tab is let through. The unsigned cast keeps bytes from 0x80 up from comparing as negative where
// char is signed, which would count them as controls.
bool HasControl(std::string_view text)
{
    for (const char c : text)
        if (static_cast<unsigned char>(c) < 0x20 && c != '\t') return true;
    return false;
}

// Only the tail of text is folded, so the suffix must be passed in lower case. Equal lengths fail:
// "a.PNG" ends with ".png", a bare ".png" does not.
bool EndsWith(std::string_view text, std::string_view lower)
{
    if (text.size() <= lower.size()) return false;
    const std::string_view tail = text.substr(text.size() - lower.size());
    for (std::size_t i = 0; i < lower.size(); ++i) {
        const char c = tail[i] >= 'A' && tail[i] <= 'Z' ? static_cast<char>(tail[i] - 'A' + 'a') : tail[i];
        if (c != lower[i]) return false;
    }
    return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    using nubilo::device::ScriptCommandKind;
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    std::size_t lines = 0;
    for (const char c : text) lines += c == '\n' ? 1 : 0;
    // An unterminated last line counts too: "a\nb" has one newline but two lines, "a\n" one line,
    // empty input none.
    if (!text.empty() && text.back() != '\n') ++lines;

    nubilo::device::CompactScript commands;
    nubilo::device::ScriptParseError error;
    const bool ok = nubilo::device::ParseInputScript(text, commands, error);
    if (!ok) {
        // Empty input has 0 lines, so reporting an error for it traps here.
        Check(error.line >= 1 && static_cast<std::size_t>(error.line) <= lines);
        Check(!error.message.empty());
        Check(error.message.find_first_of("\r\n") == std::string::npos);
        Check(!HasControl(error.message));
        // A quoted word is cut, so the message stays short however long the line.
        Check(error.message.size() < 1000);
    }
    // Starting at 0 makes the first command's line at least 1; the strict comparison below then
    // allows at most one command per line.
    int previous = 0;
    for (std::size_t i = 0; i < commands.size(); ++i) {
        const nubilo::device::ScriptCommand c = commands[i];
        Check(c.line > previous && static_cast<std::size_t>(c.line) <= lines);
        // After a failed parse, any commands left in the list must come from lines before the
        // failing one.
        if (!ok) Check(c.line < error.line);
        previous = c.line;
        switch (c.kind) {
        case ScriptCommandKind::Screenshot: Check(EndsWith(c.path, ".png") && !HasControl(c.path)); break;
        case ScriptCommandKind::Capture: Check(EndsWith(c.path, ".tga") && !HasControl(c.path)); break;
        case ScriptCommandKind::Key:
            Check(c.virtualKey != 0 && (c.modifiers & ~(FCONTROL | FSHIFT | FALT)) == 0);
            break;
        default: Check(c.path.empty()); break;
        }
    }
    return 0;
}
