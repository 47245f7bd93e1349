/*
 * Finds the rectangles where a 16-bit frame differs from the copy in mPrevious, and updates that
 * copy in the same walk. Reset sizes the copy, the tile marks and the result array, so Compare
 * gives nothing until it has run with a real size. Compare narrows the work in stages: whole rows
 * first, then the tiles of rows that differ, then runs of marked tiles. The span it returns points
 * into mRects, so the next Compare or Reset overwrites it.
 */
#include "device/frame_changes.h"

#include <algorithm>
#include <cstring>

namespace nubilo::device {
namespace {

// Whether n pixels differ; whole tiles in 8-byte words, which the compiler keeps in vector
// registers.
bool Differs(const std::uint16_t* a, const std::uint16_t* b, int n)
{
    // The last tile of a row may be narrower, and a fixed 64-byte read would run past its pixels:
    // at width 240 it holds 16.
    if (n != FrameChanges::kTileColumns) return std::memcmp(a, b, static_cast<std::size_t>(n) * 2) != 0;
    constexpr int kWords = FrameChanges::kTileColumns * 2 / 8;
    std::uint64_t x[kWords];
    std::uint64_t y[kWords];
    // Copied rather than read through a cast pointer, since 16-bit pixels need not lie on an
    // 8-byte boundary.
    std::memcpy(x, a, sizeof x);
    std::memcpy(y, b, sizeof y);
    std::uint64_t any = 0;
    for (int i = 0; i < kWords; ++i) any |= x[i] ^ y[i];
    return any != 0;
}

}  // namespace

void FrameChanges::Reset(int width, int height)
{
    mWidth = std::max(width, 0);
    mHeight = std::max(height, 0);
    mPrevious.assign(static_cast<std::size_t>(mWidth) * static_cast<std::size_t>(mHeight), 0);
    mTiles = (mWidth + kTileColumns - 1) / kTileColumns;
    mChanged.assign(static_cast<std::size_t>(mTiles), 0);
    const int bands = (mHeight + kBandRows - 1) / kBandRows;
    // Runs in one band have an unchanged tile between them, so n tiles give at most (n + 1) / 2:
    // 240x320 has 8 tiles and 20 bands, hence 80. Compare writes without a bounds check and relies
    // on this.
    mRects.assign(static_cast<std::size_t>(std::max(bands * ((mTiles + 1) / 2), 1)), FrameRect{});
    // The zeros in the copy are no real frame, so they must not be compared against.
    mKnown = false;
}

std::span<const FrameRect> FrameChanges::Compare(const std::uint16_t* frame, int pitch)
{
    if (frame == nullptr || mWidth == 0 || mHeight == 0) return {};
    const auto row = [&](int y) {
        return reinterpret_cast<const std::uint16_t*>(reinterpret_cast<const std::uint8_t*>(frame) +
                                                      static_cast<std::ptrdiff_t>(y) * pitch);
    };
    if (!mKnown) {
        for (int y = 0; y < mHeight; ++y)
            std::memcpy(&mPrevious[static_cast<std::size_t>(y) * mWidth], row(y), static_cast<std::size_t>(mWidth) * 2);
        mKnown = true;
        mRects[0] = FrameRect{0, 0, mWidth, mHeight};
        return {mRects.data(), 1};
    }
    std::size_t count = 0;
    for (int top = 0; top < mHeight; top += kBandRows) {
        const int bottom = std::min(top + kBandRows, mHeight);
        bool any = false;
        for (int y = top; y < bottom; ++y) {
            const std::uint16_t* now = row(y);
            std::uint16_t* before = &mPrevious[static_cast<std::size_t>(y) * mWidth];
            // Rows that match end here, so tiles are looked at only where something changed.
            if (std::memcmp(now, before, static_cast<std::size_t>(mWidth) * 2) == 0) continue;
            any = true;
            for (int t = 0; t < mTiles; ++t) {
                const int x = t * kTileColumns;
                const int n = std::min(kTileColumns, mWidth - x);
                if (!Differs(now + x, before + x, n)) continue;
                // The mark stays for the rest of the band, so one changed row makes the rectangle
                // the band's full height.
                mChanged[static_cast<std::size_t>(t)] = 1;
                std::memcpy(before + x, now + x, static_cast<std::size_t>(n) * 2);
            }
        }
        if (!any) continue;
        for (int t = 0; t < mTiles;) {
            if (mChanged[static_cast<std::size_t>(t)] == 0) {
                ++t;
                continue;
            }
            // The run clears its marks as it passes them, leaving mChanged all zero for the next
            // band. Tiles 2 and 3 give x 64 and width 64.
            const int start = t;
            while (t < mTiles && mChanged[static_cast<std::size_t>(t)] != 0) mChanged[static_cast<std::size_t>(t++)] = 0;
            const int x = start * kTileColumns;
            const int width = std::min(t * kTileColumns, mWidth) - x;
            // A run right under the last one, as wide, joins it: where whole bands change (a
            // small display is all heat), the frame goes out as one rectangle, not one a band.
            FrameRect* last = count > 0 ? &mRects[count - 1] : nullptr;
            // Runs of the same band never join, as the last one then ends at bottom, not top.
            if (last != nullptr && last->x == x && last->width == width && last->y + last->height == top)
                last->height += bottom - top;
            else
                mRects[count++] = FrameRect{x, top, width, bottom - top};
        }
    }
    return {mRects.data(), count};
}

}  // namespace nubilo::device
