// The window's own note over the picture: its font, and where its box and text pixels fall.
#include "device/sdl/note_font.h"
#include "device/sdl/screen_note.h"

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

namespace {

using nubilo::device::Glyph;
using nubilo::device::GlyphRows;
using nubilo::device::kGlyphHeight;
using nubilo::device::kGlyphWidth;
using nubilo::device::ScreenNote;
using nubilo::device::ViewLayout;

TEST(NoteFont, GlyphRows)
{
    struct Case {
        char c;
        GlyphRows rows;
    };
    // Each value is one row, top to bottom, with bit 4 as the leftmost column: the 0x0E that opens
    // 'A' is 01110, the middle three columns, and 0x11 the outer two.
    const Case cases[] = {
        {' ', {0, 0, 0, 0, 0, 0, 0}},
        {'A', {0x0E, 0x11, 0x11, 0x1F, 0x11, 0x11, 0x11}},
        {'0', {0x0E, 0x11, 0x13, 0x15, 0x19, 0x11, 0x0E}},
        {'_', {0, 0, 0, 0, 0, 0, 0x1F}},
        {'.', {0, 0, 0, 0, 0, 0x0C, 0x0C}},
        {'~', {0, 0, 0x08, 0x15, 0x02, 0, 0}},
    };
    for (const Case& c : cases) EXPECT_EQ(Glyph(c.c), c.rows) << c.c;
}

TEST(NoteFont, EveryPrintableGlyphIsItsOwnWithinFiveColumnsAndTheRestShowAsQuestionMarks)
{
    std::set<GlyphRows> seen;
    // Starts after the space, which is blank and would fail the lit check. '~' is 126, so the last
    // increment gives 127, which a signed char still holds.
    for (char c = '!'; c <= '~'; ++c) {
        const GlyphRows& rows = Glyph(c);
        bool lit = false;
        for (std::uint8_t row : rows) {
            // Bits 0 to 4 are the five columns, so 0x1F is the widest row; a higher bit would run
            // into the gap before the glyph to its left.
            EXPECT_EQ(row >> kGlyphWidth, 0) << c;
            lit = lit || row != 0;
        }
        EXPECT_TRUE(lit) << c;
        // The set refuses rows it already holds, so a glyph copied from another character fails at
        // the second one.
        EXPECT_TRUE(seen.insert(rows).second) << c << " looks like another";
    }
    // 0xE9 is negative where char is signed, so the lookup must not use it as an index unchecked.
    // The message prints the number because these characters have no visible form.
    for (char c : {'\0', '\n', '\x7f', static_cast<char>(0xE9)}) EXPECT_EQ(Glyph(c), Glyph('?')) << int(c);
}

TEST(ScreenNote, ScaleFollowsTheZoomAndBigScreens)
{
    struct Case {
        int zoom, areaHeight, scale;
    };
    // The larger of the zoom and a scale for the height wins: zoom 1 at height 2160 still gives 6,
    // while zoom 4 at 1080 keeps 4.
    const Case cases[] = {{1, 320, 1}, {2, 768, 2}, {1, 768, 2}, {3, 1080, 3}, {1, 2160, 6}, {4, 1080, 4}};
    for (const Case& c : cases) {
        ViewLayout view;
        view.zoom = c.zoom;
        EXPECT_EQ(ScreenNote::ScaleFor(view, c.areaHeight), c.scale) << c.zoom << " " << c.areaHeight;
    }
}

// The note's pixels, drawn as the window would: 0 off the box, 1 box, 2 text.
std::vector<int> Rasterise(const ScreenNote& note, int width, int height)
{
    std::vector<int> pixels(static_cast<std::size_t>(width * height), 0);
    const auto fill = [&](const SDL_Rect& r, int value) {
        for (int y = r.y; y < r.y + r.h; ++y)
            for (int x = r.x; x < r.x + r.w; ++x)
                if (x >= 0 && y >= 0 && x < width && y < height) pixels[static_cast<std::size_t>(y * width + x)] = value;
    };
    fill(note.Box(), 1);
    // Text goes on after the box, since the later fill overwrites: the other way round the box
    // would wipe out every 2.
    for (const SDL_Rect& r : note.TextRects()) fill(r, 2);
    return pixels;
}

TEST(ScreenNote, TheTextsGlyphsScaledInABoxInTheViewsCorner)
{
    struct Case {
        int viewX, viewY, zoom, areaHeight;
        int left, top, scale;  // the box's corner
    };
    // The corner is the view's, taken as 0 where negative, plus two glyph pixels: 10 + 2 * 2 = 14
    // in the first case, 0 + 2 * 1 = 2 in the last.
    const Case cases[] = {
        {10, 20, 2, 400, 14, 24, 2},  // a window: the picture's corner, a little in
        {272, 64, 2, 768, 276, 68, 2},  // full screen at 1024x768
        {-30, -5, 1, 300, 2, 2, 1},   // a picture cut at the window's edges: the window's corner
    };
    const std::string text = "A0.";
    for (const Case& c : cases) {
        SCOPED_TRACE(c.viewX);
        ScreenNote note;
        ViewLayout view;
        view.x = c.viewX;
        view.y = c.viewY;
        view.zoom = c.zoom;
        note.Place(view, c.areaHeight);
        note.Show(text);
        const int s = c.scale;
        // Two glyph pixels of box around the text, one blank column between glyphs.
        EXPECT_EQ(note.Box().x, c.left);
        EXPECT_EQ(note.Box().y, c.top);
        // For three glyphs at scale 2: 18 columns less the last gap is 17, plus 4 of margin is 21,
        // so 42 window pixels.
        EXPECT_EQ(note.Box().w, (3 * 6 - 1 + 4) * s);
        EXPECT_EQ(note.Box().h, (7 + 4) * s);
        // Four pixels beyond the box are checked too, so that text or box spilling to the right or
        // below counts as wrong.
        const int width = c.left + note.Box().w + 4;
        const int height = c.top + note.Box().h + 4;
        const std::vector<int> pixels = Rasterise(note, width, height);
        int wrong = 0;
        for (int y = 0; y < height; ++y)
            for (int x = 0; x < width; ++x) {
                const int bx = x - c.left;
                const int by = y - c.top;
                int expected = 0;
                if (bx >= 0 && by >= 0 && bx < note.Box().w && by < note.Box().h) {
                    expected = 1;
                    // bx is not negative here, so the division rounds down evenly; at scale 2, bx
                    // 0 to 3 give -2 and -1, the margin, and bx 4 gives 0.
                    const int gx = bx / s - 2;  // glyph pixels from the text's left
                    const int gy = by / s - 2;
                    const int glyph = gx / 6;
                    // The last margin column has gx 18 and so glyph 3, past the end of the text;
                    // glyph < 3 must be tested before text is indexed. gx % 6 == 5 is the blank
                    // column.
                    if (gx >= 0 && gy >= 0 && gy < kGlyphHeight && glyph < 3 && gx % 6 < kGlyphWidth) {
                        const auto row = Glyph(text[static_cast<std::size_t>(glyph)])[static_cast<std::size_t>(gy)];
                        // Column 0 reads bit 4 and column 4 reads bit 0.
                        if ((row >> (kGlyphWidth - 1 - gx % 6) & 1) != 0) expected = 2;
                    }
                }
                wrong += pixels[static_cast<std::size_t>(y * width + x)] != expected ? 1 : 0;
            }
        EXPECT_EQ(wrong, 0);
    }
}

TEST(ScreenNote, FollowsTheViewAndIsGoneWhenHidden)
{
    ScreenNote note;
    ViewLayout view;
    view.zoom = 1;
    note.Place(view, 320);
    note.Show("Saved Nubilo_0000.png");
    const std::size_t runs = note.TextRects().size();
    // The text has 21 characters, one of them a space, so this needs more than one rectangle a
    // character on average.
    EXPECT_GT(runs, 21u);
    view.x = 100;
    view.y = 50;
    view.zoom = 3;
    // Placing again must move and rescale a note already shown, with no second Show: at scale 3
    // the margin is 6, hence 106 and 56.
    note.Place(view, 1080);
    EXPECT_EQ(note.Box().x, 106);
    EXPECT_EQ(note.Box().y, 56);
    EXPECT_EQ(note.TextRects().size(), runs) << "the same text, only larger";
    EXPECT_TRUE(note.Shown());
    note.Hide();
    EXPECT_FALSE(note.Shown());
}

}  // namespace
