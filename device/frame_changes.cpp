#include "device/frame_changes.h"

#include <algorithm>
#include <cstring>

// The portable path is also built for x86 in its own test (NUBILO_PORTABLE_FRAME_CHANGES), as
// the browser build runs it.
#if defined(__SSE2__) && !defined(NUBILO_PORTABLE_FRAME_CHANGES)
#define NUBILO_FRAME_CHANGES_SSE2 1
#include <emmintrin.h>
#endif

namespace nubilo::device {
namespace {

// One row of a tile against the frame before: whether it differs, which of its pixels are the
// first and last that differ, and whether it is all black now. Whole tiles go in 16-byte
// vectors, loaded and stored as such: as arrays of words the compiler kept them on the stack and
// copied them with string moves.
struct TileRow {
    bool changed, black;
    int first, last;  // columns within the tile, when changed
};

constexpr int kVectors = FrameChanges::kTileColumns * 2 / 16;

// Bit i set where pixel i of a changed row differs: its ends.
inline void Ends(std::uint32_t differ, TileRow& row)
{
    row.first = __builtin_ctz(differ);
    row.last = 31 - __builtin_clz(differ);
}

using Vec = std::uint64_t __attribute__((vector_size(16)));

inline Vec Load(const std::uint16_t* p)
{
    Vec v;
    std::memcpy(&v, p, sizeof v);
    return v;
}

inline bool Any(Vec v) { return (v[0] | v[1]) != 0; }

// Bit i set where pixel i of a tile's row differs from before (before null: from black).
// Only for rows that changed, which are few.
inline std::uint32_t DifferingPixels(const std::uint16_t* now, const std::uint16_t* before)
{
#ifdef NUBILO_FRAME_CHANGES_SSE2
    static_assert(kVectors == 4);
    __m128i same[kVectors];
    for (int i = 0; i < kVectors; ++i) {
        const __m128i n = _mm_loadu_si128(reinterpret_cast<const __m128i*>(now + i * 8));
        const __m128i b = before != nullptr ? _mm_loadu_si128(reinterpret_cast<const __m128i*>(before + i * 8))
                                            : _mm_setzero_si128();
        same[i] = _mm_cmpeq_epi16(n, b);
    }
    // A bit a pixel: the 16-bit lanes narrowed to bytes, then their top bits.
    const std::uint32_t equal =
        static_cast<std::uint32_t>(_mm_movemask_epi8(_mm_packs_epi16(same[0], same[1]))) |
        static_cast<std::uint32_t>(_mm_movemask_epi8(_mm_packs_epi16(same[2], same[3]))) << 16;
    return ~equal;
#else
    std::uint32_t bits = 0;
    for (int i = 0; i < FrameChanges::kTileColumns; ++i)
        if (now[i] != (before != nullptr ? before[i] : 0)) bits |= 1u << i;
    return bits;
#endif
}

// A whole tile's row against the frame before (known black: only the new pixels are read), and
// copied over it where it differs. Most rows are unchanged, and those cost only the loads.
template <bool kOnBlack>
inline TileRow CompareWholeTileRow(const std::uint16_t* now, std::uint16_t* before)
{
    Vec n[kVectors];
    Vec differ{};
    Vec lit{};
    for (int i = 0; i < kVectors; ++i) {
        n[i] = Load(now + i * 8);
        if (!kOnBlack) differ |= n[i] ^ Load(before + i * 8);
        lit |= n[i];
    }
    TileRow row{Any(kOnBlack ? lit : differ), !Any(lit), 0, 0};
    if (row.changed) {
        Ends(DifferingPixels(now, kOnBlack ? nullptr : before), row);
        for (int i = 0; i < kVectors; ++i) std::memcpy(before + i * 8, &n[i], sizeof(Vec));
    }
    return row;
}

// A tile cut by the frame's right edge, n pixels.
TileRow ComparePartTileRow(const std::uint16_t* now, std::uint16_t* before, int n)
{
    std::uint32_t differ = 0;
    std::uint32_t lit = 0;
    for (int i = 0; i < n; ++i) {
        differ |= static_cast<std::uint32_t>(now[i] != before[i]) << i;
        lit |= now[i];
    }
    TileRow row{differ != 0, lit == 0, 0, 0};
    if (row.changed) {
        Ends(differ, row);
        std::memcpy(before, now, static_cast<std::size_t>(n) * 2);
    }
    return row;
}

FrameRect Union(const FrameRect& a, const FrameRect& b)
{
    const int left = std::min(a.x, b.x);
    const int top = std::min(a.y, b.y);
    return FrameRect{left, top, std::max(a.x + a.width, b.x + b.width) - left, std::max(a.y + a.height, b.y + b.height) - top};
}

std::int64_t Area(const FrameRect& r) { return std::int64_t{r.width} * r.height; }

bool Overlap(const FrameRect& a, const FrameRect& b)
{
    return a.x < b.x + b.width && b.x < a.x + a.width && a.y < b.y + b.height && b.y < a.y + a.height;
}

}  // namespace

// Each rectangle sent costs the display server and us about as much as some hundreds of pixels
// more, and scattered particles leave a trail of small rectangles down the bands. So a band's
// rectangle joins one of the band above (reaching down to it from wherever it starts) where
// the rectangle that holds both adds at most mJoinAllowance pixels that did not change, and
// overlaps nothing else: every rectangle that reaches into the band above is in the frontier,
// and this band's are in the band's list. One that started higher up only grows downwards in
// its own columns, as other rectangles may lie beside it up there.
void FrameChanges::JoinBand(int bandTop, std::size_t bandRects, std::size_t& count)
{
    const int aboveTop = bandTop - kBandRows;
    const std::size_t firstNew = count;
    std::size_t next = 0;  // the frontier for the band below: this band's rectangles
    const auto addToNext = [&](std::size_t index) {
        for (std::size_t i = 0; i < next; ++i)
            if (mNextFrontier[i] == index) return;
        mNextFrontier[next++] = index;
    };
    for (std::size_t i = 0; i < bandRects; ++i) {
        const FrameRect& rect = mBandRects[i];
        std::size_t best = mRects.size();
        std::int64_t bestWaste = std::int64_t{mJoinAllowance} + 1;
        for (std::size_t f = 0; f < mFrontierSize; ++f) {
            const std::size_t index = mFrontier[f];
            const FrameRect& upper = mRects[index];
            const FrameRect joined = Union(upper, rect);
            const std::int64_t waste = Area(joined) - Area(upper) - Area(rect);
            if (waste >= bestWaste) continue;
            if (upper.y < aboveTop && (joined.x != upper.x || joined.width != upper.width)) continue;
            bool clear = true;
            for (std::size_t g = 0; g < mFrontierSize && clear; ++g)
                clear = mFrontier[g] == index || !Overlap(joined, mRects[mFrontier[g]]);
            for (std::size_t k = firstNew; k < count && clear; ++k) clear = !Overlap(joined, mRects[k]);
            for (std::size_t j = i + 1; j < bandRects && clear; ++j) clear = !Overlap(joined, mBandRects[j]);
            if (!clear) continue;
            best = index;
            bestWaste = waste;
        }
        if (best < mRects.size()) {
            mRects[best] = Union(mRects[best], rect);
            addToNext(best);
        } else {
            mRects[count] = rect;
            addToNext(count++);
        }
    }
    std::copy_n(mNextFrontier.begin(), next, mFrontier.begin());
    mFrontierSize = next;
}

void FrameChanges::Reset(int width, int height)
{
    mWidth = std::max(width, 0);
    mHeight = std::max(height, 0);
    mPrevious.assign(static_cast<std::size_t>(mWidth) * static_cast<std::size_t>(mHeight), 0);
    mTiles = (mWidth + kTileColumns - 1) / kTileColumns;
    mBand.assign(static_cast<std::size_t>(mTiles), Box{});
    mZero.assign(static_cast<std::size_t>(mTiles), 0);
    mRow.assign(static_cast<std::size_t>(mTiles), Span{});
    const int bands = (mHeight + kBandRows - 1) / kBandRows;
    mBlack.assign(static_cast<std::size_t>(bands) * static_cast<std::size_t>(mTiles), 0);
    mRects.assign(static_cast<std::size_t>(std::max(bands * ((mTiles + 1) / 2), 1)), FrameRect{});
    mBandRects.assign(static_cast<std::size_t>((mTiles + 1) / 2), FrameRect{});
    mFrontier.assign(mBandRects.size(), 0);
    mNextFrontier.assign(mBandRects.size(), 0);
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
    mFrontierSize = 0;
    Box* const band = mBand.data();
    Span* const spans = mRow.data();
    std::uint8_t* const zero = mZero.data();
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
                const TileRow tile = black[t] != 0 ? CompareWholeTileRow<true>(now + x, before + x)
                                                   : CompareWholeTileRow<false>(now + x, before + x);
                zero[t] &= static_cast<std::uint8_t>(tile.black);
                spans[t].first = x + tile.first;
                spans[t].last = tile.changed ? x + tile.last : -1;
                rowAny |= tile.changed;
            }
            if (wholeTiles < mTiles) {
                const int x = wholeTiles * kTileColumns;
                const TileRow tile = ComparePartTileRow(now + x, before + x, mWidth - x);
                zero[wholeTiles] &= static_cast<std::uint8_t>(tile.black);
                spans[wholeTiles].first = x + tile.first;
                spans[wholeTiles].last = tile.changed ? x + tile.last : -1;
                rowAny |= tile.changed;
            }
            if (!rowAny) continue;
            any = true;
            for (int t = 0; t < mTiles;) {
                if (spans[t].last < 0) {
                    ++t;
                    continue;
                }
                const int left = spans[t].first;
                int right = left;
                for (; t < mTiles && spans[t].last >= 0; ++t) {
                    Box& box = band[t];
                    if (box.right < 0) {
                        box = Box{spans[t].first, spans[t].last, y, y};
                    } else {
                        box.left = std::min(box.left, spans[t].first);
                        box.right = std::max(box.right, spans[t].last);
                        box.bottom = y;
                    }
                    right = spans[t].last;
                }
                // From the first pixel that changed to the last: the ends of a tile's row are
                // as likely to be alike as its middle.
                if (sink != nullptr) sink->changed(sink->context, FrameRect{left, y, right - left + 1, 1});
            }
        }
        std::copy_n(zero, mTiles, black);  // the frame before is now this one, here too
        if (!any) {
            mFrontierSize = 0;
            continue;
        }
        std::size_t bandRects = 0;  // this band's runs, left to right
        for (int t = 0; t < mTiles;) {
            if (band[t].right < 0) {
                ++t;
                continue;
            }
            Box run = band[t];
            for (; t < mTiles && band[t].right >= 0; ++t) {
                run.left = std::min(run.left, band[t].left);
                run.right = std::max(run.right, band[t].right);
                run.top = std::min(run.top, band[t].top);
                run.bottom = std::max(run.bottom, band[t].bottom);
                band[t] = Box{};
            }
            mBandRects[bandRects++] = FrameRect{run.left, run.top, run.right - run.left + 1, run.bottom - run.top + 1};
        }
        JoinBand(top, bandRects, count);
    }
    return {mRects.data(), count};
}

}  // namespace nubilo::device
