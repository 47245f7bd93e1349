// The parts of a frame a window sends again: runs of changed 32x16 tiles, clipped to the frame,
// joined with the run above when as wide.
#include "device/frame_changes.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <vector>

namespace {

using nubilo::device::FrameChanges;
using nubilo::device::FrameRect;

constexpr int kWidth = 70;  // tiles of 32, 32 and 6 columns
constexpr int kHeight = 20;  // bands of 16 and 4 rows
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

TEST(FrameChanges, ChangedPixelsGiveTheirTilesJoinedInRuns)
{
    struct Case {
        std::vector<std::pair<int, int>> pixels;  // x, y
        std::vector<FrameRect> rects;
        std::vector<FrameRect> runs;  // told to the sink: the changed tiles of each row
    };
    const Case cases[] = {
        {{{40, 17}}, {{32, 16, 32, 4}}, {{32, 17, 32, 1}}},
        {{{69, 0}}, {{64, 0, 6, 16}}, {{64, 0, 6, 1}}},
        {{{0, 3}, {69, 5}}, {{0, 0, 32, 16}, {64, 0, 6, 16}}, {{0, 3, 32, 1}, {64, 5, 6, 1}}},
        {{{31, 15}, {32, 15}}, {{0, 0, 64, 16}}, {{0, 15, 64, 1}}},
        {{{5, 2}, {5, 19}}, {{0, 0, 32, 20}}, {{0, 2, 32, 1}, {0, 19, 32, 1}}},
        {{{5, 2}, {40, 19}}, {{0, 0, 32, 16}, {32, 16, 32, 4}}, {{0, 2, 32, 1}, {32, 19, 32, 1}}},
        {{{5, 2}, {40, 2}, {5, 19}}, {{0, 0, 64, 16}, {0, 16, 32, 4}}, {{0, 2, 64, 1}, {0, 19, 32, 1}}},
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
        // Remembered: the same frame again changes nothing; back to black changes the same tiles.
        EXPECT_TRUE(Changes(changes, frame).empty());
        std::fill(frame.begin(), frame.end(), 0);
        EXPECT_EQ(Changes(changes, frame), c.rects);
        // Tiles black in both frames are known black: lit again, they are still seen, and only they.
        EXPECT_TRUE(Changes(changes, frame).empty());
        for (const auto& [x, y] : c.pixels) frame[static_cast<std::size_t>(y) * 80 + x] = 0x0001;
        EXPECT_EQ(Changes(changes, frame), c.rects) << "lit again";
    }
}

}  // namespace
