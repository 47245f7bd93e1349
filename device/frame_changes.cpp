#include "device/frame_changes.h"

#include <algorithm>
#include <cstring>

namespace nubilo::device {
namespace {

// One row of a tile against the frame before: whether it differs, and whether it is all black
// now. Whole tiles go in 16-byte vectors, loaded and stored as such: as arrays of words the
// compiler kept them on the stack and copied them with string moves.
struct TileRow {
    bool changed, black;
};

using Vec = std::uint64_t __attribute__((vector_size(16)));
constexpr int kVectors = FrameChanges::kTileColumns * 2 / 16;

inline Vec Load(const std::uint16_t* p)
{
    Vec v;
    std::memcpy(&v, p, sizeof v);
    return v;
}

inline bool Any(Vec v) { return (v[0] | v[1]) != 0; }

// A whole tile's row: compared, and copied over the frame before where it differs.
inline TileRow CompareWholeTileRow(const std::uint16_t* now, std::uint16_t* before)
{
    Vec n[kVectors];
    Vec differ{};
    Vec lit{};
    for (int i = 0; i < kVectors; ++i) {
        n[i] = Load(now + i * 8);
        differ |= n[i] ^ Load(before + i * 8);
        lit |= n[i];
    }
    const TileRow row{Any(differ), !Any(lit)};
    if (row.changed)
        for (int i = 0; i < kVectors; ++i) std::memcpy(before + i * 8, &n[i], sizeof(Vec));
    return row;
}

// The same where the frame before is known black there: only the new pixels are read.
inline TileRow CompareWholeTileRowOnBlack(const std::uint16_t* now, std::uint16_t* before)
{
    Vec n[kVectors];
    Vec lit{};
    for (int i = 0; i < kVectors; ++i) {
        n[i] = Load(now + i * 8);
        lit |= n[i];
    }
    const TileRow row{Any(lit), !Any(lit)};
    if (row.changed)
        for (int i = 0; i < kVectors; ++i) std::memcpy(before + i * 8, &n[i], sizeof(Vec));
    return row;
}

// A tile cut by the frame's right edge, n pixels.
TileRow ComparePartTileRow(const std::uint16_t* now, std::uint16_t* before, int n)
{
    std::uint32_t differ = 0;
    std::uint32_t lit = 0;
    for (int i = 0; i < n; ++i) {
        differ |= static_cast<std::uint32_t>(now[i] ^ before[i]);
        lit |= now[i];
    }
    if (differ != 0) std::memcpy(before, now, static_cast<std::size_t>(n) * 2);
    return {differ != 0, lit == 0};
}

}  // namespace

void FrameChanges::Reset(int width, int height)
{
    mWidth = std::max(width, 0);
    mHeight = std::max(height, 0);
    mPrevious.assign(static_cast<std::size_t>(mWidth) * static_cast<std::size_t>(mHeight), 0);
    mTiles = (mWidth + kTileColumns - 1) / kTileColumns;
    mChanged.assign(static_cast<std::size_t>(mTiles), 0);
    mZero.assign(static_cast<std::size_t>(mTiles), 0);
    mRowChanged.assign(static_cast<std::size_t>(mTiles), 0);
    const int bands = (mHeight + kBandRows - 1) / kBandRows;
    mBlack.assign(static_cast<std::size_t>(bands) * static_cast<std::size_t>(mTiles), 0);
    mRects.assign(static_cast<std::size_t>(std::max(bands * ((mTiles + 1) / 2), 1)), FrameRect{});
    mKnown = false;
}

std::span<const FrameRect> FrameChanges::Compare(const std::uint16_t* frame, int pitch, const RunSink* sink)
{
    if (frame == nullptr || mWidth == 0 || mHeight == 0) return {};
    const auto row = [&](int y) {
        return reinterpret_cast<const std::uint16_t*>(reinterpret_cast<const std::uint8_t*>(frame) +
                                                      static_cast<std::ptrdiff_t>(y) * pitch);
    };
    if (!mKnown) {
        for (int y = 0; y < mHeight; ++y)
            std::memcpy(&mPrevious[static_cast<std::size_t>(y) * mWidth], row(y), static_cast<std::size_t>(mWidth) * 2);
        std::fill(mBlack.begin(), mBlack.end(), 0);  // not looked at: compared in full next time
        mKnown = true;
        mRects[0] = FrameRect{0, 0, mWidth, mHeight};
        if (sink != nullptr) sink->changed(sink->context, mRects[0]);
        return {mRects.data(), 1};
    }
    std::size_t count = 0;
    std::uint8_t* const changed = mChanged.data();
    std::uint8_t* const zero = mZero.data();
    std::uint8_t* const rowChanged = mRowChanged.data();
    const int wholeTiles = mWidth / kTileColumns;
    for (int top = 0; top < mHeight; top += kBandRows) {
        const int bottom = std::min(top + kBandRows, mHeight);
        std::uint8_t* const black = &mBlack[static_cast<std::size_t>(top / kBandRows) * mTiles];
        std::fill_n(zero, mTiles, 1);
        bool any = false;
        for (int y = top; y < bottom; ++y) {
            const std::uint16_t* now = row(y);
            std::uint16_t* before = &mPrevious[static_cast<std::size_t>(y) * mWidth];
            bool rowAny = false;
            // The whole tiles, then the one the right edge cuts.
            for (int t = 0; t < wholeTiles; ++t) {
                const int x = t * kTileColumns;
                const TileRow tile = black[t] != 0 ? CompareWholeTileRowOnBlack(now + x, before + x)
                                                   : CompareWholeTileRow(now + x, before + x);
                zero[t] &= static_cast<std::uint8_t>(tile.black);
                rowChanged[t] = static_cast<std::uint8_t>(tile.changed);
                rowAny |= tile.changed;
            }
            if (wholeTiles < mTiles) {
                const int x = wholeTiles * kTileColumns;
                const TileRow tile = ComparePartTileRow(now + x, before + x, mWidth - x);
                zero[wholeTiles] &= static_cast<std::uint8_t>(tile.black);
                rowChanged[wholeTiles] = static_cast<std::uint8_t>(tile.changed);
                rowAny |= tile.changed;
            }
            if (!rowAny) continue;
            any = true;
            for (int t = 0; t < mTiles;) {
                if (rowChanged[t] == 0) {
                    ++t;
                    continue;
                }
                const int start = t;
                while (t < mTiles && rowChanged[t] != 0) changed[t++] = 1;
                if (sink != nullptr) {
                    const int x = start * kTileColumns;
                    sink->changed(sink->context, FrameRect{x, y, std::min(t * kTileColumns, mWidth) - x, 1});
                }
            }
        }
        std::copy_n(zero, mTiles, black);  // the frame before is now this one, here too
        if (!any) continue;
        for (int t = 0; t < mTiles;) {
            if (changed[t] == 0) {
                ++t;
                continue;
            }
            const int start = t;
            while (t < mTiles && changed[t] != 0) changed[t++] = 0;
            const int x = start * kTileColumns;
            const int width = std::min(t * kTileColumns, mWidth) - x;
            const FrameRect run{x, top, width, bottom - top};
            // A run right under the last one, as wide, joins it: where whole bands change (a
            // small display is all heat), the frame goes out as one rectangle, not one a band.
            FrameRect* last = count > 0 ? &mRects[count - 1] : nullptr;
            if (last != nullptr && last->x == x && last->width == width && last->y + last->height == top)
                last->height += run.height;
            else
                mRects[count++] = run;
        }
    }
    return {mRects.data(), count};
}

}  // namespace nubilo::device
