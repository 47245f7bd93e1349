/*
 * Keeps the window's display size, place and full-screen state in a small text file of one keyword
 * line each, and reads them back. Reading loads the file up to a size cap and hands the text to
 * the parser, which splits it into lines and words and checks each number's range. Writing formats
 * the same lines and goes through an output file that is either committed or abandoned. Failures
 * come back as false, with a reason for the caller to show; a file that does not exist gives false
 * with an empty reason.
 */
#include "device/sdl/window_memory.h"

#include "device/device_settings.h"
#include "host/message_text.h"
#include "host/files.h"
#include "host/output_file.h"

#include <cstdio>
#include <vector>

namespace nubilo::device {
namespace {

// Far past any desktop, so a place is never refused for its size; the device still fits the
// window to the screen it finds.
constexpr long kMaxPlace = 1 << 16;
constexpr std::size_t kMaxFileBytes = 4096;

// The words of a line, split at spaces and tabs.
std::vector<std::string_view> Words(std::string_view line)
{
    std::vector<std::string_view> words;
    std::size_t at = 0;
    while (at < line.size()) {
        while (at < line.size() && (line[at] == ' ' || line[at] == '\t')) ++at;
        std::size_t end = at;
        while (end < line.size() && line[end] != ' ' && line[end] != '\t') ++end;
        // The test drops the empty word that trailing blanks would leave, so every word returned
        // has at least one character.
        if (end > at) words.push_back(line.substr(at, end - at));
        at = end;
    }
    return words;
}

// A whole number from low to high, with an optional minus sign.
bool Number(std::string_view word, long low, long high, long& value)
{
    const bool negative = !word.empty() && word[0] == '-';
    if (negative) word.remove_prefix(1);
    // Six digits cover every limit used here and keep the sum below far from overflowing a 32-bit
    // long. A lone minus sign is empty by now and is refused.
    if (word.empty() || word.size() > 6) return false;
    long v = 0;
    for (const char c : word) {
        if (c < '0' || c > '9') return false;
        v = v * 10 + (c - '0');
    }
    value = negative ? -v : v;
    // An out-of-range number has already been stored in value, so callers must use it only on
    // true.
    return value >= low && value <= high;
}

}  // namespace

bool ParseWindowMemory(std::string_view text, WindowMemory& memory, std::string& reason)
{
    // Filled apart from the caller's memory, which stays untouched unless the whole text is
    // accepted.
    WindowMemory m;
    bool display = false;
    bool full = false;
    int lineNumber = 0;
    while (!text.empty()) {
        const std::size_t end = text.find('\n');
        std::string_view line = text.substr(0, end);
        // A last line without a newline takes all that is left, which ends the loop.
        text.remove_prefix(end == std::string_view::npos ? text.size() : end + 1);
        ++lineNumber;
        if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
        const std::vector<std::string_view> words = Words(line);
        // Testing for no words first makes words[0][0] valid; a comment may be indented.
        if (words.empty() || words[0][0] == '#') continue;
        const auto bad = [&](const char* why) {
            reason = "line " + std::to_string(lineNumber) + ": " + why;
            return false;
        };
        long v[4] = {};
        if (words[0] == "display") {
            if (display) return bad("display given twice");
            if (words.size() != 3 || !Number(words[1], 1, kMaxScreenSide, v[0]) || !Number(words[2], 1, kMaxScreenSide, v[1]))
                return bad("expected display WIDTH HEIGHT");
            m.displayWidth = static_cast<std::uint32_t>(v[0]);
            m.displayHeight = static_cast<std::uint32_t>(v[1]);
            display = true;
        } else if (words[0] == "window") {
            // placeKnown doubles as the mark that a window line was seen.
            if (m.placeKnown) return bad("window given twice");
            if (words.size() != 5 || !Number(words[1], -kMaxPlace, kMaxPlace, v[0]) ||
                !Number(words[2], -kMaxPlace, kMaxPlace, v[1]) || !Number(words[3], 1, kMaxPlace, v[2]) ||
                !Number(words[4], 1, kMaxPlace, v[3]))
                return bad("expected window X Y WIDTH HEIGHT");
            m.x = static_cast<int>(v[0]);
            m.y = static_cast<int>(v[1]);
            m.width = static_cast<int>(v[2]);
            m.height = static_cast<int>(v[3]);
            m.placeKnown = true;
        } else if (words[0] == "fullscreen") {
            if (full) return bad("fullscreen given twice");
            if (words.size() != 2 || (words[1] != "0" && words[1] != "1")) return bad("expected fullscreen 0 or 1");
            m.fullScreen = words[1] == "1";
            full = true;
        } else {
            reason = "line " + std::to_string(lineNumber) + ": unknown word " + host::Quoted(words[0]);
            return false;
        }
    }
    // The window line may be absent, leaving placeKnown unset; the other two are required, in any
    // order.
    if (!display || !full) {
        reason = "the display or the full-screen state is missing";
        return false;
    }
    memory = m;
    return true;
}

std::string FormatWindowMemory(const WindowMemory& memory)
{
    // The leading # makes the parser skip this line.
    std::string text = "# Nubilo's window as the last run from the menu left it; read at the next such start.\n";
    text += "display " + std::to_string(memory.displayWidth) + " " + std::to_string(memory.displayHeight) + "\n";
    if (memory.placeKnown)
        text += "window " + std::to_string(memory.x) + " " + std::to_string(memory.y) + " " +
                std::to_string(memory.width) + " " + std::to_string(memory.height) + "\n";
    text += std::string("fullscreen ") + (memory.fullScreen ? "1" : "0") + "\n";
    return text;
}

bool ReadWindowMemory(const std::string& path, WindowMemory& memory, std::string& reason)
{
    reason.clear();
    std::FILE* file = host::OpenRegularFileForReading(path);
    if (file == nullptr) {
        if (host::FileExists(path)) reason = "cannot be read, or is not a regular file";
        return false;
    }
    // One byte over the cap, so a file of 4097 bytes or more fills the buffer and is told apart
    // from one of exactly 4096.
    std::string text(kMaxFileBytes + 1, '\0');
    const std::size_t got = std::fread(text.data(), 1, text.size(), file);
    const bool failed = std::ferror(file) != 0;
    std::fclose(file);
    if (failed) {
        reason = "cannot be read";
        return false;
    }
    if (got > kMaxFileBytes) {
        reason = "larger than " + std::to_string(kMaxFileBytes) + " bytes";
        return false;
    }
    text.resize(got);
    return ParseWindowMemory(text, memory, reason);
}

bool WriteWindowMemory(const std::string& path, const WindowMemory& memory, std::string& reason)
{
    host::OutputFile file;
    if (!file.Open(path, reason)) return false;
    const std::string text = FormatWindowMemory(memory);
    if (std::fwrite(text.data(), 1, text.size(), file.Stream()) != text.size()) {
        reason = "cannot write";
        // A short write gives up the output instead of committing part of the text.
        file.Abandon();
        return false;
    }
    return file.Commit(reason);
}

}  // namespace nubilo::device
