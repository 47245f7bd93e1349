/*
 * Turns the text of an input script into a list of commands, one line at a time. ParseInputScript
 * cuts the text at newlines and hands each piece to a ScriptParser, which counts lines and passes
 * each one to ParseLine. That picks out the command word, checks its arguments and fills a
 * ScriptCommand, which is appended only if the line held a command. The first malformed line stops
 * the parse with its line number and a one-line reason, and the commands before it stay in the
 * list.
 */
#include "device/input_script.h"

#include "device/compact_script.h"
#include "device/key_names.h"
#include "host/message_text.h"
#include "platform/ascii_case.h"
#include "platform/win_api.h"

#include <limits>

namespace nubilo::device {

using platform::EqualsNoCase;

namespace {

bool IsBlank(char c) { return c == ' ' || c == '\t'; }

std::string_view Trim(std::string_view text)
{
    while (!text.empty() && IsBlank(text.front())) text.remove_prefix(1);
    while (!text.empty() && IsBlank(text.back())) text.remove_suffix(1);
    return text;
}

// The first few words of text; no command takes more than two, so a third says "too many"
// however long the line, and nothing is allocated for it.
struct Words {
    static constexpr std::size_t kKept = 3;
    std::string_view word[kKept];
    std::size_t count = 0;  // at most kKept
    std::size_t size() const { return count; }
    bool empty() const { return count == 0; }
    std::string_view operator[](std::size_t i) const { return word[i]; }
};

// The words are views into text, so they last only as long as it does.
Words Split(std::string_view text)
{
    Words words;
    std::size_t i = 0;
    while (i < text.size() && words.count < Words::kKept) {
        while (i < text.size() && IsBlank(text[i])) ++i;
        const std::size_t start = i;
        while (i < text.size() && !IsBlank(text[i])) ++i;
        // Nothing is kept when blanks ran to the end of the text: start is then already at the end
        // and the word would be empty.
        if (i > start) words.word[words.count++] = text.substr(start, i - start);
    }
    return words;
}

bool EndsWithNoCase(std::string_view text, std::string_view suffix)
{
    // Strictly longer, so a bare ".png" with no name before it does not count as a file name.
    return text.size() > suffix.size() && EqualsNoCase(text.substr(text.size() - suffix.size()), suffix);
}

bool ParseCount(std::string_view word, std::uint64_t& value)
{
    if (word.empty()) return false;
    std::uint64_t v = 0;
    for (const char c : word) {
        if (c < '0' || c > '9') return false;
        const auto digit = static_cast<std::uint64_t>(c - '0');
        // Tested before multiplying, so v never wraps. The largest value is 18446744073709551615:
        // with v at 1844674407370955161 a next digit of 5 still fits, while 6 makes the bound
        // 1844674407370955160 and the number is refused.
        if (v > (std::numeric_limits<std::uint64_t>::max() - digit) / 10) return false;
        v = v * 10 + digit;
    }
    value = v;
    return true;
}

// Any whole number, however long, held as the nearest 32-bit value: the pen is clamped to the
// display when it is delivered, and nothing this far out lands anywhere else.
bool ParseCoordinate(std::string_view word, std::int32_t& value)
{
    bool negative = false;
    if (!word.empty() && (word.front() == '-' || word.front() == '+')) {
        negative = word.front() == '-';
        word.remove_prefix(1);
    }
    // A sign alone is no number. Only one sign is taken off, so "+-5" fails at the digit check
    // below.
    if (word.empty()) return false;
    const std::uint64_t limit = negative ? 2147483648u : 2147483647u;
    std::uint64_t magnitude = 0;
    for (const char c : word) {
        if (c < '0' || c > '9') return false;
        magnitude = magnitude * 10 + static_cast<std::uint64_t>(c - '0');
        // Held at the limit after each digit, so the next multiplication cannot overflow, while
        // the loop still reads on and refuses a bad character later in the word. "99999999999"
        // gives 2147483647.
        if (magnitude > limit) magnitude = limit;
    }
    // Negated in 64 bits, since 2147483648 has no positive 32-bit form.
    value = negative ? static_cast<std::int32_t>(-static_cast<std::int64_t>(magnitude))
                     : static_cast<std::int32_t>(magnitude);
    return true;
}

// "ctrl+shift+q": modifiers, then one key.
bool ParseKey(std::string_view keyText, WORD& key, BYTE& modifiers, std::string& reason)
{
    modifiers = 0;
    for (;;) {
        // Each pass takes the name before the next plus sign, and what is left after the last one
        // is the key: "ctrl+shift+q" gives ctrl, then shift, then q.
        const std::size_t plus = keyText.find('+');
        if (plus == std::string_view::npos) break;
        const std::string_view name = keyText.substr(0, plus);
        BYTE bit = 0;
        if (!ModifierFromName(name, bit)) {
            reason = "unknown modifier " + host::Quoted(name) + " (" + kModifierNameList + ")";
            return false;
        }
        if ((modifiers & bit) != 0) {
            reason = "modifier " + host::Quoted(name) + " given twice";
            return false;
        }
        modifiers |= bit;
        keyText.remove_prefix(plus + 1);
    }
    if (KeyFromName(keyText, key)) return true;
    reason = "unknown key " + host::Quoted(keyText) + " (" + kKeyNameList + ")";
    return false;
}

// One line without its end; false with a reason when it is malformed. A line that holds no
// command leaves has false.
bool ParseLine(std::string_view line, ScriptCommand& command, bool& has, std::string& reason)
{
    has = false;
    line = Trim(line);
    // A # starts a comment only as the first character that is not blank; further along it is part
    // of the arguments.
    if (line.empty() || line.front() == '#') return true;

    std::size_t end = 0;
    while (end < line.size() && !IsBlank(line[end])) ++end;
    const std::string_view name = line.substr(0, end);
    const std::string_view rest = Trim(line.substr(end));
    const Words args = Split(rest);

    if (name == "wait") {
        if (args.size() != 1 || !ParseCount(args[0], command.passes)) {
            reason = "wait needs one whole number of steps, e.g. \"wait 30\"";
            return false;
        }
        command.kind = ScriptCommandKind::Wait;
    } else if (name == "down" || name == "move" || name == "up") {
        // Split stops at three words, so "move 1 2 3 4" arrives here as three and is refused.
        if (args.size() != 2) {
            reason = std::string(name) + " needs X Y in display pixels, e.g. \"" + std::string(name) + " 120 160\"";
            return false;
        }
        for (int i = 0; i < 2; ++i) {
            if (!ParseCoordinate(args[static_cast<std::size_t>(i)], i == 0 ? command.x : command.y)) {
                reason = "bad pixel coordinate " + host::Quoted(args[static_cast<std::size_t>(i)]);
                return false;
            }
        }
        command.kind = name == "down"   ? ScriptCommandKind::PenDown
                       : name == "move" ? ScriptCommandKind::PenMove
                                        : ScriptCommandKind::PenUp;
    } else if (name == "key") {
        if (args.size() != 1) {
            reason = "key needs one key, e.g. \"key ctrl+q\"";
            return false;
        }
        if (!ParseKey(args[0], command.virtualKey, command.modifiers, reason)) return false;
        command.kind = ScriptCommandKind::Key;
    } else if (name == "activate") {
        if (args.size() != 1 || (args[0] != "0" && args[0] != "1")) {
            reason = "activate needs 0 or 1";
            return false;
        }
        command.kind = ScriptCommandKind::Activate;
        command.active = args[0] == "1";
    } else if (name == "close") {
        if (!args.empty()) {
            reason = "close takes nothing after it";
            return false;
        }
        command.kind = ScriptCommandKind::Close;
    } else if (name == "screenshot" || name == "capture") {
        // The rest of the line is the file name, so names may hold blanks.
        const bool screenshot = name == "screenshot";
        const char* suffix = screenshot ? ".png" : ".tga";
        // The suffix may be in either case, unlike the command words, which must be in lower case.
        // rest is already trimmed, so blanks after the name do not hide its suffix.
        if (!EndsWithNoCase(rest, suffix)) {
            reason = std::string(name) + " needs a file name ending in " + suffix;
            return false;
        }
        for (const char c : rest) {
            // Compared as unsigned: where char is signed, the bytes of a UTF-8 name are negative
            // and would pass for control characters.
            if (static_cast<unsigned char>(c) < 0x20 && c != '\t') {
                reason = "control character in file name " + host::Quoted(rest);
                return false;
            }
        }
        command.kind = screenshot ? ScriptCommandKind::Screenshot : ScriptCommandKind::Capture;
        command.path = std::string(rest);
    } else {
        reason = "unknown command " + host::Quoted(name) +
                 " (wait, down, move, up, key, activate, close, screenshot, capture)";
        return false;
    }
    // Set only once every check has passed, so a refused line never counts as a command.
    has = true;
    return true;
}

}  // namespace

ScriptParser::ScriptParser(CompactScript& commands) : mCommands(commands) { mCommands.clear(); }

bool ScriptParser::Line(std::string_view line, ScriptParseError& error)
{
    // Counted before parsing, so blank and comment lines count too and the number matches what an
    // editor shows.
    ++mLine;
    // Trim does not take a carriage return for a blank, so without this "close" from a file with
    // CRLF line ends would be an unknown command.
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    ScriptCommand command;
    command.line = mLine;
    bool has = false;
    std::string reason;
    if (!ParseLine(line, command, has, reason)) {
        error.line = mLine;
        error.message = std::move(reason);
        return false;
    }
    if (has) mCommands.push_back(command);
    return true;
}

bool ParseInputScript(std::string_view text, CompactScript& commands, ScriptParseError& error)
{
    ScriptParser parser(commands);
    while (!text.empty()) {
        const std::size_t end = text.find('\n');
        const std::string_view line = text.substr(0, end);
        // Without a newline the last line takes all that is left; otherwise the newline goes too.
        // Text that ends in a newline therefore yields no extra empty line.
        text.remove_prefix(end == std::string_view::npos ? text.size() : end + 1);
        if (!parser.Line(line, error)) return false;
    }
    return true;
}

}  // namespace nubilo::device
