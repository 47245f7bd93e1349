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

// The rectangles; and the runs told to a sink on the way, which must cover them exactly, each
// pixel once.
std::vector<FrameRect> Changes(FrameChanges& changes, const std::vector<std::uint16_t>& frame)
{
    std::vector<FrameRect> runs;
    const FrameChanges::RunSink sink{[](void* context, const FrameRect& run) {
                                         static_cast<std::vector<FrameRect>*>(context)->push_back(run);
                                     },
                                     &runs};
    const auto rects = changes.Compare(frame.data(), kPitch, &sink);
    const std::vector<FrameRect> result(rects.begin(), rects.end());
    const std::vector<int> covered = Coverage(result);
    EXPECT_EQ(Coverage(runs), covered) << "the runs are the rectangles";
    EXPECT_TRUE(std::all_of(covered.begin(), covered.end(), [](int n) { return n <= 1; })) << "none overlap";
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
    };
    const Case cases[] = {
        {{{40, 17}}, {{32, 16, 32, 4}}},
        {{{69, 0}}, {{64, 0, 6, 16}}},
        {{{0, 3}, {69, 5}}, {{0, 0, 32, 16}, {64, 0, 6, 16}}},
        {{{31, 15}, {32, 15}}, {{0, 0, 64, 16}}},
        {{{5, 2}, {5, 19}}, {{0, 0, 32, 20}}},
        {{{5, 2}, {40, 19}}, {{0, 0, 32, 16}, {32, 16, 32, 4}}},
        {{{5, 2}, {40, 2}, {5, 19}}, {{0, 0, 64, 16}, {0, 16, 32, 4}}},
    };
    for (const Case& c : cases) {
        FrameChanges changes;
        changes.Reset(kWidth, kHeight);
        std::vector<std::uint16_t> frame(80 * kHeight, 0);
        Changes(changes, frame);
        for (const auto& [x, y] : c.pixels) frame[static_cast<std::size_t>(y) * 80 + x] = 0xF800;
        EXPECT_EQ(Changes(changes, frame), c.rects) << "first pixel " << c.pixels[0].first << "," << c.pixels[0].second;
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
