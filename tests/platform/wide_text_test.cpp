// The bounded UTF-8 / UTF-16 conversions: bad input, the cut at the end of the buffer, and a
// buffer that is exactly large enough.
#include "platform/wide_text.h"

#include <gtest/gtest.h>

#include <array>
#include <string>

namespace {

using nubilo::platform::MultiByteToWide;
using nubilo::platform::WideToMultiByte;

constexpr char16_t kBad = 0xFFFD;
constexpr char16_t kGuard = 0x7777;  // fills the buffer; must survive past outCount

// outCount is in 16-bit units and includes the terminator; written leaves it out.
struct ToWideCase {
    const char* label;
    std::string in;
    std::size_t outCount;
    std::u16string expected;
    std::ptrdiff_t written;
};

TEST(WideText, MultiByteToWide)
{
    // Each byte that belongs to no valid sequence gives its own kBad, so E2 82 at the end gives
    // two, and decoding goes on at the next byte, which keeps the '(' after C3. A pair needs two
    // units plus the terminator: after 'a' it fits in 4 units, but in 3 it is dropped whole.
    const ToWideCase cases[] = {
        {"lone continuation bytes", "a\x80\xBF" "b", 16, {u'a', kBad, kBad, u'b'}, 4},
        {"lead without its continuation", "a\xC3(", 16, {u'a', kBad, u'('}, 3},
        {"invalid lead byte", "\xFF\xFE", 16, {kBad, kBad}, 2},
        {"overlong encoding", "\xC0\x80", 16, {kBad, kBad}, 2},
        {"encoded surrogate", "\xED\xA0\x80", 16, {kBad, kBad, kBad}, 3},
        {"beyond U+10FFFF", "\xF4\x90\x80\x80", 16, {kBad, kBad, kBad, kBad}, 4},
        {"sequence cut by the end of the text", "x\xE2\x82", 16, {u'x', kBad, kBad}, 3},
        {"pair fits whole", "a\xF0\x9F\x98\x80", 4, {u'a', 0xD83D, 0xDE00}, 3},
        {"pair at the cut is left out whole", "a\xF0\x9F\x98\x80", 3, {u'a'}, 1},
        {"pair at the cut, room for its first half only", "ab\xF0\x9F\x98\x80", 4, {u'a', u'b'}, 2},
        {"exact fit", "abc", 4, u"abc", 3},
        {"one short: cut", "abc", 3, u"ab", 2},
        {"room for the terminator only", "abc", 1, u"", 0},
        {"two-byte character exact fit", "\xC3\xA9", 2, {0x00E9}, 1},
    };
    for (const auto& c : cases) {
        // Longer than the largest outCount, 16, so the unit just past the stated end can always be
        // looked at.
        std::array<char16_t, 20> out;
        out.fill(kGuard);
        EXPECT_EQ(MultiByteToWide(out.data(), c.outCount, c.in.c_str()), c.written) << c.label;
        // Reading up to the first null also proves that the cut text was terminated.
        EXPECT_EQ(std::u16string(out.data()), c.expected) << c.label;
        EXPECT_EQ(out[c.outCount], kGuard) << c.label << ": written past the buffer";
    }
    // With no room at all not even a terminator may be written.
    std::array<char16_t, 2> untouched{kGuard, kGuard};
    EXPECT_EQ(MultiByteToWide(untouched.data(), 0, "abc"), 0);
    EXPECT_EQ(untouched[0], kGuard);
}

struct ToNarrowCase {
    const char* label;
    std::u16string in;
    std::size_t outCount;
    std::string expected;  // empty with -1: refused
    std::ptrdiff_t written;
};

TEST(WideText, WideToMultiByte)
{
    // Sizes are in bytes here: U+00E9 takes two and the terminator a third. An unpaired surrogate
    // becomes the three bytes EF BF BD, so with the 'x' beside it 4 are written.
    const ToNarrowCase cases[] = {
        {"exact fit", u"abc", 4, "abc", 3},
        {"one short: refused, not cut", u"abc", 3, "", -1},
        {"two-byte character exact fit", {0x00E9}, 3, "\xC3\xA9", 2},
        {"two-byte character one short", {0x00E9}, 2, "", -1},
        {"pair exact fit", {0xD83D, 0xDE00}, 5, "\xF0\x9F\x98\x80", 4},
        {"pair one short", {0xD83D, 0xDE00}, 4, "", -1},
        {"unpaired high surrogate", {0xD83D, u'x'}, 8, "\xEF\xBF\xBDx", 4},
        {"unpaired low surrogate", {u'x', 0xDE00}, 8, "x\xEF\xBF\xBD", 4},
        {"pair in the wrong order", {0xDE00, 0xD83D}, 8, "\xEF\xBF\xBD\xEF\xBF\xBD", 6},
        {"empty text, room for the terminator only", u"", 1, "", 0},
    };
    for (const auto& c : cases) {
        std::array<char, 20> out;
        out.fill('#');
        EXPECT_EQ(WideToMultiByte(out.data(), c.outCount, c.in.c_str()), c.written) << c.label;
        // A refusal still leaves an empty, terminated string when there is room for one.
        EXPECT_EQ(std::string(out.data()), c.expected) << c.label;
        EXPECT_EQ(out[c.outCount], '#') << c.label << ": written past the buffer";
    }
    std::array<char, 2> untouched{'#', '#'};
    // No room counts as a refusal in this direction, so the result is -1 where MultiByteToWide
    // gives 0.
    EXPECT_EQ(WideToMultiByte(untouched.data(), 0, u"abc"), -1);
    EXPECT_EQ(untouched[0], '#');
}

}  // namespace
