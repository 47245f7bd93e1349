// The window's place kept for the next run from the menu: what is written reads back the same,
// and a broken file is refused with the line that is wrong, never half taken.
#include "device/sdl/window_memory.h"

#include "tests/support/scratch_dir.h"

#include <gtest/gtest.h>

#include <string>

namespace {

using nubilo::device::FormatWindowMemory;
using nubilo::device::ParseWindowMemory;
using nubilo::device::ReadWindowMemory;
using nubilo::device::WindowMemory;
using nubilo::device::WriteWindowMemory;

TEST(WindowMemory, WhatIsWrittenReadsBackTheSame)
{
    WindowMemory kept;
    kept.displayWidth = 240;
    kept.displayHeight = 320;
    kept.placeKnown = true;
    // A negative place is valid and has to keep its sign through the text.
    kept.x = -12;
    kept.y = 96;
    kept.width = 720;
    kept.height = 960;
    kept.fullScreen = true;
    nubilo::test::ScratchDir dir;
    const std::string path = (dir / "window.txt").string();
    std::string reason;
    ASSERT_TRUE(WriteWindowMemory(path, kept, reason)) << reason;
    WindowMemory read;
    ASSERT_TRUE(ReadWindowMemory(path, read, reason)) << reason;
    // Comparing the formatted text covers whatever the format writes; the two checks after it look
    // at the values themselves.
    EXPECT_EQ(FormatWindowMemory(read), FormatWindowMemory(kept));
    EXPECT_EQ(read.x, -12);
    EXPECT_TRUE(read.fullScreen);

    // No file is no message.
    EXPECT_FALSE(ReadWindowMemory((dir / "none.txt").string(), read, reason));
    // False with an empty reason is how a missing file differs from a refused text, which comes
    // with a reason.
    EXPECT_EQ(reason, "");
}

// The reason is compared whole, so a change to the parser's wording or line count has to be made
// here as well; the label only names the case in a failure.
struct BrokenCase {
    const char* label;
    const char* text;
    const char* reason;
};

TEST(WindowMemory, ABrokenFileIsRefusedWithItsLine)
{
    // Lines count from 1. A missing part belongs to no line and is known only at the end of the
    // text, so the first two reasons carry no number. The window line may be absent, so no reason
    // asks for it.
    const BrokenCase cases[] = {
        {"empty", "", "the display or the full-screen state is missing"},
        {"no state", "display 240 320\n", "the display or the full-screen state is missing"},
        {"unknown word", "display 240 320\nzoom 3\nfullscreen 0\n", "line 2: unknown word \"zoom\""},
        {"display of no size", "display 0 320\nfullscreen 0\n", "line 1: expected display WIDTH HEIGHT"},
        {"display too large", "display 9000 320\nfullscreen 0\n", "line 1: expected display WIDTH HEIGHT"},
        {"window short", "display 240 320\nwindow 1 2 3\nfullscreen 0\n", "line 2: expected window X Y WIDTH HEIGHT"},
        {"window far off", "display 240 320\nwindow 99999999 0 3 4\nfullscreen 0\n",
         "line 2: expected window X Y WIDTH HEIGHT"},
        {"state not 0 or 1", "display 240 320\nfullscreen yes\n", "line 2: expected fullscreen 0 or 1"},
        {"twice", "display 240 320\nfullscreen 0\nfullscreen 1\n", "line 3: fullscreen given twice"},
    };
    for (const BrokenCase& c : cases) {
        WindowMemory memory;
        // A mark that must outlive the refusal. In "window short" the x of 1 is read before the
        // line proves too short; a parser storing values as it went would leave 1 here instead of
        // 7.
        memory.x = 7;
        std::string reason;
        EXPECT_FALSE(ParseWindowMemory(c.text, memory, reason)) << c.label;
        EXPECT_EQ(reason, c.reason) << c.label;
        EXPECT_EQ(memory.x, 7) << c.label << ": half taken";
    }
    // Comments, blank lines and CR LF line ends are fine.
    WindowMemory memory;
    std::string reason;
    // The CR must not count as part of the last value, or "1" followed by CR would be refused as
    // neither 0 nor 1.
    EXPECT_TRUE(ParseWindowMemory("# kept\r\n\r\ndisplay 240 320\r\nfullscreen 1\r\n", memory, reason)) << reason;
    EXPECT_TRUE(memory.fullScreen);
    // With no window line the text is still accepted, and this flag tells the caller that x, y,
    // width and height were not given.
    EXPECT_FALSE(memory.placeKnown);
}

}  // namespace
