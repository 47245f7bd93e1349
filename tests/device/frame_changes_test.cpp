// The parts of a frame a window sends again: for each run of changed 32x16 tiles, the smallest
// rectangle that holds its changed pixels, joined with the one above when as wide; and each row's
// runs from their first changed pixel to their last.
#include "device/frame_changes.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <vector>

namespace {

using nubilo::device::FrameChanges;
using nubilo::device::FrameRect;

}  // namespace

namespace nubilo::device {
void PrintTo(const FrameRect& r, std::ostream* os) { *os << "{" << r.x << "," << r.y << " " << r.width << "x" << r.height << "}"; }
}  // namespace nubilo::device

namespace {

constexpr int kWidth = 70;  // tiles of 32, 32 and 6 columns
constexpr int kHeight = 40;  // bands of 16, 16 and 8 rows
constexpr int kPitch = 80 * 2;  // rows with a gap after them, which must not count

// Each pixel of the frame marked by how many of the rectangles cover it.
std::vector<int> Coverage(const std::vector<FrameRect>& rects)
{
    std::vector<int> covered(static_cast<std::size_t>(kWidth) * kHeight, 0);
    for (const FrameRect& r : rects)
        for (int y = r.y; y < r.y + r.height; ++y)
            for (int x = r.x; x < r.x + r.width; ++x) ++covered[static_cast<std::size_t>(y) * kWidth + x];
    return covered;
}

// The rectangles; and the runs told to a sink on the way (into runs when given), which must lie
// within them, none overlapping, each one row high but for a first frame's.
std::vector<FrameRect> Changes(FrameChanges& changes, const std::vector<std::uint16_t>& frame,
                               std::vector<FrameRect>* runsOut = nullptr)
{
    std::vector<FrameRect> runs;
    const FrameChanges::RunSink sink{[](void* context, const FrameRect& run) {
                                         static_cast<std::vector<FrameRect>*>(context)->push_back(run);
                                     },
                                     &runs};
    const auto rects = changes.Compare(frame.data(), kPitch, &sink);
    const std::vector<FrameRect> result(rects.begin(), rects.end());
    const std::vector<int> inRects = Coverage(result);
    const std::vector<int> inRuns = Coverage(runs);
    for (std::size_t i = 0; i < inRects.size(); ++i) {
        EXPECT_LE(inRects[i], 1) << "rectangles overlap at pixel " << i;
        EXPECT_LE(inRuns[i], inRects[i]) << "a run outside the rectangles, or runs overlapping, at pixel " << i;
    }
    const bool first = result.size() == 1 && result[0] == FrameRect{0, 0, kWidth, kHeight};
    for (const FrameRect& run : runs) EXPECT_TRUE(run.height == 1 || first) << run.y;
    if (runsOut != nullptr) *runsOut = runs;
    return result;
}

TEST(FrameChanges, FirstFrameIsAllOfItThenOnlyWhatChanged)
{
    FrameChanges changes;
    changes.Reset(kWidth, kHeight);
    std::vector<std::uint16_t> frame(80 * kHeight, 0x1234);
    EXPECT_EQ(Changes(changes, frame), (std::vector<FrameRect>{{0, 0, kWidth, kHeight}}));
    EXPECT_TRUE(Changes(changes, frame).empty());
    frame[75] = 1;  // beyond the row's pixels
    EXPECT_TRUE(Changes(changes, frame).empty());
    changes.Forget();
    EXPECT_EQ(Changes(changes, frame), (std::vector<FrameRect>{{0, 0, kWidth, kHeight}}));
}

TEST(FrameChanges, ChangedPixelsGiveTheSmallestRectanglesOfTheirTileRuns)
{
    struct Case {
        std::vector<std::pair<int, int>> pixels;  // x, y
        std::vector<FrameRect> rects;
        std::vector<FrameRect> runs;  // told to the sink: each row's runs of changed tiles, first to last pixel
    };
    const Case cases[] = {
        {{{40, 17}}, {{40, 17, 1, 1}}, {{40, 17, 1, 1}}},
        {{{69, 0}}, {{69, 0, 1, 1}}, {{69, 0, 1, 1}}},
        {{{0, 3}, {69, 5}}, {{0, 3, 1, 1}, {69, 5, 1, 1}}, {{0, 3, 1, 1}, {69, 5, 1, 1}}},
        {{{31, 15}, {32, 15}}, {{31, 15, 2, 1}}, {{31, 15, 2, 1}}},
        {{{3, 4}, {10, 9}}, {{3, 4, 8, 6}}, {{3, 4, 1, 1}, {10, 9, 1, 1}}},
        // Tiles of one run in a band: one rectangle over both, one run where a row has both.
        {{{5, 2}, {40, 2}, {5, 19}}, {{5, 2, 36, 1}, {5, 19, 1, 1}}, {{5, 2, 36, 1}, {5, 19, 1, 1}}},
        {{{30, 1}, {33, 7}}, {{30, 1, 4, 7}}, {{30, 1, 1, 1}, {33, 7, 1, 1}}},
        {{{5, 2}, {5, 19}}, {{5, 2, 1, 1}, {5, 19, 1, 1}}, {{5, 2, 1, 1}, {5, 19, 1, 1}}},
        {{{5, 2}, {40, 19}}, {{5, 2, 1, 1}, {40, 19, 1, 1}}, {{5, 2, 1, 1}, {40, 19, 1, 1}}},
        // Apart by an unchanged tile: two runs.
        {{{1, 0}, {68, 0}}, {{1, 0, 1, 1}, {68, 0, 1, 1}}, {{1, 0, 1, 1}, {68, 0, 1, 1}}},
        // As wide across the bands' edge: joined.
        {{{2, 15}, {9, 15}, {2, 16}, {9, 16}}, {{2, 15, 8, 2}}, {{2, 15, 8, 1}, {2, 16, 8, 1}}},
    };
    for (const Case& c : cases) {
        FrameChanges changes;
        changes.Reset(kWidth, kHeight);
        std::vector<std::uint16_t> frame(80 * kHeight, 0);
        Changes(changes, frame);
        for (const auto& [x, y] : c.pixels) frame[static_cast<std::size_t>(y) * 80 + x] = 0xF800;
        std::vector<FrameRect> runs;
        EXPECT_EQ(Changes(changes, frame, &runs), c.rects) << "first pixel " << c.pixels[0].first << "," << c.pixels[0].second;
        EXPECT_EQ(runs, c.runs) << "first pixel " << c.pixels[0].first << "," << c.pixels[0].second;
        // Remembered: the same frame again changes nothing; back to black changes the same pixels.
        EXPECT_TRUE(Changes(changes, frame).empty());
        std::fill(frame.begin(), frame.end(), 0);
        EXPECT_EQ(Changes(changes, frame), c.rects);
        // Tiles black in both frames are known black: lit again, they are still seen, and only they.
        EXPECT_TRUE(Changes(changes, frame).empty());
        for (const auto& [x, y] : c.pixels) frame[static_cast<std::size_t>(y) * 80 + x] = 0x0001;
        EXPECT_EQ(Changes(changes, frame), c.rects) << "lit again";
    }
}

// A band's rectangle joins the one above it that adds fewest unchanged pixels, where that is
// within the allowance, and never where the join would reach over another rectangle: one beside
// the upper, one beside the lower, or one up beside a rectangle that started higher.
TEST(FrameChanges, RectanglesJoinAcrossBandsOnlyWhereItPaysAndOverlapsNothing)
{
    struct Case {
        const char* name;
        int allowance;
        std::vector<FrameRect> lit;
        std::vector<FrameRect> rects;
    };
    const Case cases[] = {
        {"alike", 0, {{2, 15, 8, 1}, {2, 16, 8, 1}}, {{2, 15, 8, 2}}},
        {"one more", 0, {{2, 15, 8, 1}, {3, 16, 7, 1}}, {{2, 15, 8, 1}, {3, 16, 7, 1}}},
        {"one allowed", 1, {{2, 15, 8, 1}, {3, 16, 7, 1}}, {{2, 15, 8, 2}}},
        {"apart", 112, {{2, 3, 8, 1}, {3, 18, 7, 1}}, {{2, 3, 8, 1}, {3, 18, 7, 1}}},
        {"apart, allowed", 113, {{2, 3, 8, 1}, {3, 18, 7, 1}}, {{2, 3, 8, 16}}},
        {"the nearer of two", 24, {{0, 10, 8, 6}, {64, 10, 6, 6}, {60, 16, 10, 2}}, {{0, 10, 8, 6}, {60, 10, 10, 8}}},
        {"the nearer of two, both clear", 1000, {{0, 0, 11, 6}, {64, 0, 6, 6}, {30, 16, 6, 1}}, {{0, 0, 36, 17}, {64, 0, 6, 6}}},
        {"upper wider", 1000, {{0, 0, 70, 16}, {0, 16, 21, 4}}, {{0, 0, 70, 20}}},
        {"beside the upper", 1000, {{1, 15, 1, 1}, {64, 15, 6, 1}, {0, 16, 70, 4}},
         {{1, 15, 1, 1}, {64, 15, 6, 1}, {0, 16, 70, 4}}},
        {"beside the lower", 1000, {{0, 0, 70, 16}, {0, 16, 21, 4}, {66, 16, 1, 1}},
         {{0, 0, 70, 16}, {0, 16, 21, 4}, {66, 16, 1, 1}}},
        {"a tall one grows down", 1000, {{0, 0, 8, 32}, {2, 32, 5, 2}}, {{0, 0, 8, 34}}},
        {"a tall one does not widen", 3000, {{0, 0, 8, 32}, {64, 0, 6, 3}, {0, 32, 70, 2}},
         {{0, 0, 8, 32}, {64, 0, 6, 3}, {0, 32, 70, 2}}},
    };
    for (const Case& c : cases) {
        FrameChanges changes;
        changes.Reset(kWidth, kHeight);
        changes.SetJoinAllowance(c.allowance);
        std::vector<std::uint16_t> frame(80 * kHeight, 0);
        Changes(changes, frame);
        for (const FrameRect& r : c.lit)
            for (int y = r.y; y < r.y + r.height; ++y)
                std::fill_n(&frame[static_cast<std::size_t>(y) * 80 + r.x], r.width, std::uint16_t{0x07E0});
        EXPECT_EQ(Changes(changes, frame), c.rects) << c.name;
    }
}

// Every column, in each of the ways a tile's row is compared (against a lit frame, against one
// known black, the edge tile), with the change in the lowest and the highest bit of the pixel.
TEST(FrameChanges, TheEndsOfAChangeAreFoundInEveryColumn)
{
    for (const std::uint16_t base : {std::uint16_t{0x0420}, std::uint16_t{0}})
        for (const std::uint16_t flip : {std::uint16_t{0x0001}, std::uint16_t{0x8000}})
            for (int x = 0; x < kWidth; ++x) {
                FrameChanges changes;
                changes.Reset(kWidth, kHeight);
                std::vector<std::uint16_t> frame(80 * kHeight, base);
                Changes(changes, frame);
                if (base == 0) Changes(changes, frame);  // now known black
                frame[static_cast<std::size_t>(6) * 80 + x] ^= flip;
                frame[static_cast<std::size_t>(9) * 80 + (x / 32) * 32] ^= flip;  // its tile's first column
                const int left = (x / 32) * 32;
                EXPECT_EQ(Changes(changes, frame), (std::vector<FrameRect>{{left, 6, x - left + 1, 4}}))
                    << "column " << x << " base " << base << " flip " << flip;
            }
}

// A frame of more than 64 tiles across, as a 2K or 4K window's: a run across tiles 63 and 64 is
// one run, and tiles known black far to the right are still seen when lit and when black again.
TEST(FrameChanges, RunsAndBlackTilesAcrossAWideFrame)
{
    constexpr int kWide = 65 * 32 + 8;  // 65 whole tiles and an edge of 8 columns
    constexpr int kRows = 20;
    FrameChanges changes;
    changes.Reset(kWide, kRows);
    std::vector<std::uint16_t> frame(static_cast<std::size_t>(kWide) * kRows, 0);
    const auto compare = [&] {
        const auto rects = changes.Compare(frame.data(), kWide * 2);
        return std::vector<FrameRect>(rects.begin(), rects.end());
    };
    compare();
    EXPECT_TRUE(compare().empty());  // now known black
    for (const bool lit : {true, false}) {
        SCOPED_TRACE(lit ? "lit" : "black again");
        const std::uint16_t value = lit ? 0x001F : 0;
        frame[3 * kWide + 63 * 32 + 31] = value;  // the last column of tile 63 and the first of 64
        frame[3 * kWide + 64 * 32] = value;
        frame[17 * kWide + 64 * 32 + 5] = value;  // tile 64 and the edge tile beside it, in the second band
        frame[17 * kWide + 65 * 32 + 7] = value;  // the frame's last column
        EXPECT_EQ(compare(), (std::vector<FrameRect>{{63 * 32 + 31, 3, 2, 1}, {64 * 32 + 5, 17, 35, 1}}));
        EXPECT_TRUE(compare().empty());
    }
}

}  // namespace
