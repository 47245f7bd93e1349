/*
 * Checks ParseInputScript in both directions: good text must give the expected commands, bad text
 * the expected line number and message. Small builders make the expected ScriptCommand by changing
 * the fields its kind uses and leaving the rest at their defaults, so comparing the fields also
 * shows that the parser left the others alone. The tables run each line through a fresh
 * CompactScript and ScriptParseError, so no case can pass on what an earlier one left behind.
 */
#include "device/input_script.h"

#include "device/compact_script.h"

#include "platform/win_api.h"

#include <gtest/gtest.h>

namespace {

using nubilo::device::ParseInputScript;
using nubilo::device::CompactScript;
using nubilo::device::ScriptCommand;
using nubilo::device::ScriptCommandKind;
using nubilo::device::ScriptParseError;
using Kind = ScriptCommandKind;

struct GoodLine {
    const char* text;
    ScriptCommand expected;
};

// The other builders start from this one, so a field they do not set is expected to hold its
// default.
ScriptCommand Command(Kind kind)
{
    ScriptCommand c;
    c.kind = kind;
    return c;
}
// The count goes into passes, which is 64 bits wide.
ScriptCommand Wait(std::uint64_t n)
{
    ScriptCommand c = Command(Kind::Wait);
    c.passes = n;
    return c;
}
ScriptCommand Pen(Kind kind, std::int32_t x, std::int32_t y)
{
    ScriptCommand c = Command(kind);
    c.x = x;
    c.y = y;
    return c;
}
// vk is the virtual key code, so a letter is given in upper case even where the script writes it
// small: "ctrl+q" expects 'Q'. mods joins the F flags with |.
ScriptCommand Key(WORD vk, BYTE mods)
{
    ScriptCommand c = Command(Kind::Key);
    c.virtualKey = vk;
    c.modifiers = mods;
    return c;
}
ScriptCommand Activate(bool on)
{
    ScriptCommand c = Command(Kind::Activate);
    c.active = on;
    return c;
}
// Serves both kinds that carry a file name, Screenshot and Capture.
ScriptCommand File(Kind kind, const char* path)
{
    ScriptCommand c = Command(kind);
    c.path = path;
    return c;
}

TEST(CompactScript, EveryCommand)
{
    // 18446744073709551615 is the largest 64-bit count, and one more is refused in the malformed
    // table, while pen coordinates out of range are held at the limit. The lowest coordinate is
    // written -2147483647 - 1 because 2147483648 does not fit an int before the minus is applied.
    // File names keep their inner spaces but lose those around them, and the ending may be in
    // capitals.
    const GoodLine cases[] = {
        {"wait 0", Wait(0)},
        {"wait 100", Wait(100)},
        {"wait 18446744073709551615", Wait(18446744073709551615ull)},
        {"down 5 7", Pen(Kind::PenDown, 5, 7)},
        {"move -3 +4", Pen(Kind::PenMove, -3, 4)},
        {"up 2147483647 -2147483648", Pen(Kind::PenUp, 2147483647, -2147483647 - 1)},
        // Further out still: held as the nearest 32-bit value, clamped to the display when delivered.
        {"down 1 2147483648", Pen(Kind::PenDown, 1, 2147483647)},
        {"move -99999999999999999999999 +000000000000000000000000000000000007", Pen(Kind::PenMove, -2147483647 - 1, 7)},
        {"  down\t1   2  ", Pen(Kind::PenDown, 1, 2)},
        {"key ctrl+q", Key('Q', FCONTROL)},
        {"key ctrl+a", Key('A', FCONTROL)},
        {"key Q", Key('Q', 0)},
        {"key shift+ctrl+7", Key('7', FSHIFT | FCONTROL)},
        {"key alt+f4", Key(VK_F1 + 3, FALT)},
        {"key f12", Key(VK_F12, 0)},
        {"key control+escape", Key(VK_ESCAPE, FCONTROL)},
        {"key return", Key(VK_RETURN, 0)},
        {"key space", Key(VK_SPACE, 0)},
        {"activate 0", Activate(false)},
        {"activate 1", Activate(true)},
        {"close", Command(Kind::Close)},
        {"screenshot a.png", File(Kind::Screenshot, "a.png")},
        {"screenshot  out dir/frame 1.PNG ", File(Kind::Screenshot, "out dir/frame 1.PNG")},
        {"capture /tmp/c.tga", File(Kind::Capture, "/tmp/c.tga")},
    };
    for (const auto& c : cases) {
        CompactScript commands;
        ScriptParseError error;
        // A failure ends the test here, since commands[0] below needs a parsed command.
        ASSERT_TRUE(ParseInputScript(c.text, commands, error)) << c.text << ": " << error.message;
        ASSERT_EQ(commands.size(), 1u) << c.text;
        const ScriptCommand& got = commands[0];
        // Fields are compared one by one so that a failure shows which one differs. The line
        // number is left to the next test.
        EXPECT_EQ(got.kind, c.expected.kind) << c.text;
        EXPECT_EQ(got.passes, c.expected.passes) << c.text;
        EXPECT_EQ(got.x, c.expected.x) << c.text;
        EXPECT_EQ(got.y, c.expected.y) << c.text;
        EXPECT_EQ(got.virtualKey, c.expected.virtualKey) << c.text;
        EXPECT_EQ(got.modifiers, c.expected.modifiers) << c.text;
        EXPECT_EQ(got.active, c.expected.active) << c.text;
        EXPECT_EQ(got.path, c.expected.path) << c.text;
    }
}

TEST(CompactScript, CommentsBlankLinesAndLineEnds)
{
    CompactScript commands;
    ScriptParseError error;
    const char* text = "# a comment\n\n   \t\n  # indented comment\r\nwait 3\r\n\ndown 1 1\nclose";
    ASSERT_TRUE(ParseInputScript(text, commands, error)) << error.message;
    ASSERT_EQ(commands.size(), 3u);
    EXPECT_EQ(commands[0].kind, Kind::Wait);
    EXPECT_EQ(commands[0].line, 5);
    EXPECT_EQ(commands[1].line, 7);
    EXPECT_EQ(commands[2].kind, Kind::Close);
    EXPECT_EQ(commands[2].line, 8);

    // commands still holds three entries here, so this also shows that parsing replaces the old
    // contents instead of adding to them.
    EXPECT_TRUE(ParseInputScript("", commands, error));
    EXPECT_TRUE(commands.empty());
}

TEST(CompactScript, MalformedLinesNameTheLineAndWhy)
{
    struct Case {
        const char* text;
        int line;
        const char* message;
    };
    // Command words are matched by case, so "WAIT" is unknown. A file name needs something before
    // its ending, and "f01" is no other way to write f1. Control characters are shown as \x and
    // two digits, which keeps the message readable on one line.
    const Case cases[] = {
        {"wiggle 1 2", 1, "unknown command \"wiggle\" (wait, down, move, up, key, activate, close, screenshot, capture)"},
        {"wait 1\nWAIT 2", 2, "unknown command \"WAIT\" (wait, down, move, up, key, activate, close, screenshot, capture)"},
        {"wait", 1, "wait needs one whole number of steps, e.g. \"wait 30\""},
        {"wait -1", 1, "wait needs one whole number of steps, e.g. \"wait 30\""},
        {"wait 1 2", 1, "wait needs one whole number of steps, e.g. \"wait 30\""},
        {"wait 18446744073709551616", 1, "wait needs one whole number of steps, e.g. \"wait 30\""},
        {"\n\ndown 1", 3, "down needs X Y in display pixels, e.g. \"down 120 160\""},
        {"move 1 2 3", 1, "move needs X Y in display pixels, e.g. \"move 120 160\""},
        {"up x 2", 1, "bad pixel coordinate \"x\""},
        {"down 1 12a", 1, "bad pixel coordinate \"12a\""},
        {"down 0x10 1", 1, "bad pixel coordinate \"0x10\""},
        {"down 1e9 1", 1, "bad pixel coordinate \"1e9\""},
        {"down 1 -", 1, "bad pixel coordinate \"-\""},
        {"key", 1, "key needs one key, e.g. \"key ctrl+q\""},
        {"key ctrl+q ctrl+a", 1, "key needs one key, e.g. \"key ctrl+q\""},
        {"key meta+q", 1, "unknown modifier \"meta\" (ctrl, shift, alt)"},
        {"key ctrl+ctrl+q", 1, "modifier \"ctrl\" given twice"},
        {"key ctrl+", 1, "unknown key \"\" (a-z, 0-9, f1-f12, escape, return, space)"},
        {"key f13", 1, "unknown key \"f13\" (a-z, 0-9, f1-f12, escape, return, space)"},
        {"key f01", 1, "unknown key \"f01\" (a-z, 0-9, f1-f12, escape, return, space)"},
        {"activate 2", 1, "activate needs 0 or 1"},
        {"activate", 1, "activate needs 0 or 1"},
        {"close now", 1, "close takes nothing after it"},
        {"screenshot", 1, "screenshot needs a file name ending in .png"},
        {"screenshot a.tga", 1, "screenshot needs a file name ending in .png"},
        {"screenshot .png", 1, "screenshot needs a file name ending in .png"},
        {"capture a.png", 1, "capture needs a file name ending in .tga"},
        {"capture a\x01.tga", 1, "control character in file name \"a\\x01.tga\""},
        {"wait 1\n\x7f", 2, "unknown command \"\\x7f\" (wait, down, move, up, key, activate, close, screenshot, capture)"},
    };
    for (const auto& c : cases) {
        CompactScript commands;
        ScriptParseError error;
        EXPECT_FALSE(ParseInputScript(c.text, commands, error)) << c.text;
        EXPECT_EQ(error.line, c.line) << c.text;
        EXPECT_EQ(error.message, c.message) << c.text;
    }
}

TEST(CompactScript, NulByteIsMalformedNotTheEnd)
{
    // The length 18 is given because a string built from the literal alone would end at the NUL.
    // What stands before it, "wait 1" and "close", is a good script, so a parser that stopped
    // there would wrongly succeed.
    const std::string text("wait 1\nclose\0junk\n", 18);
    CompactScript commands;
    ScriptParseError error;
    EXPECT_FALSE(ParseInputScript(text, commands, error));
    EXPECT_EQ(error.line, 2);
}

TEST(CompactScript, LongWordsAreCutInTheMessage)
{
    struct Case {
        std::string text;
        std::string message;
    };
    // The message gives the length of the word, not of the line: behind "down 1 " it is still
    // 100000.
    const std::string longWord(100000, 'w');
    const std::string shown = std::string(80, 'w');
    // In the last case the word is 79 + 2 + 100000 = 100081 bytes. Cutting at 80 would leave half
    // of the two-byte character, so 79 bytes are shown.
    const Case cases[] = {
        {longWord, "unknown command \"" + shown + "\"... (cut, 100000 bytes in all) (wait, down, move, up, key, activate, close, screenshot, capture)"},
        {"down 1 " + longWord, "bad pixel coordinate \"" + shown + "\"... (cut, 100000 bytes in all)"},
        // Exactly 80 bytes are shown whole.
        {"key " + shown, "unknown key \"" + shown + "\" (a-z, 0-9, f1-f12, escape, return, space)"},
        // A cut never splits a character: the two-byte e-acute at bytes 80 and 81 goes whole.
        {std::string(79, 'w') + "\xC3\xA9" + longWord,
         "unknown command \"" + std::string(79, 'w') + "\"... (cut, 100081 bytes in all) (wait, down, move, up, key, activate, close, screenshot, capture)"},
    };
    for (const auto& c : cases) {
        CompactScript commands;
        ScriptParseError error;
        EXPECT_FALSE(ParseInputScript(c.text, commands, error));
        EXPECT_EQ(error.message, c.message);
    }
}

}  // namespace
