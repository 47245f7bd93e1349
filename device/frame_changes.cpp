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

#ifdef NUBILO_FRAME_CHANGES_SSE2
static_assert(kVectors == 4);

// A whole tile's row against the frame before (known black: only the new pixels are read), and
// copied over it where it differs.
template <bool kOnBlack>
inline TileRow CompareWholeTileRow(const std::uint16_t* now, std::uint16_t* before)
{
    __m128i n[kVectors];
    __m128i same[kVectors];
    __m128i lit = _mm_setzero_si128();
    for (int i = 0; i < kVectors; ++i) {
        n[i] = _mm_loadu_si128(reinterpret_cast<const __m128i*>(now + i * 8));
        same[i] = _mm_cmpeq_epi16(n[i], kOnBlack ? _mm_setzero_si128()
                                                 : _mm_loadu_si128(reinterpret_cast<const __m128i*>(before + i * 8)));
        lit = _mm_or_si128(lit, n[i]);
    }
    // A bit a pixel: the 16-bit lanes narrowed to bytes, then their top bits.
    const std::uint32_t equal =
        static_cast<std::uint32_t>(_mm_movemask_epi8(_mm_packs_epi16(same[0], same[1]))) |
        static_cast<std::uint32_t>(_mm_movemask_epi8(_mm_packs_epi16(same[2], same[3]))) << 16;
    const std::uint32_t differ = ~equal;
    TileRow row{differ != 0, _mm_movemask_epi8(_mm_cmpeq_epi8(lit, _mm_setzero_si128())) == 0xFFFF, 0, 0};
    if (row.changed) {
        Ends(differ, row);
        for (int i = 0; i < kVectors; ++i) _mm_storeu_si128(reinterpret_cast<__m128i*>(before + i * 8), n[i]);
    }
    return row;
}
#else
using Vec = std::uint64_t __attribute__((vector_size(16)));

inline Vec Load(const std::uint16_t* p)
{
    Vec v;
    std::memcpy(&v, p, sizeof v);
    return v;
}

inline bool Any(Vec v) { return (v[0] | v[1]) != 0; }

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
        std::uint32_t bits = 0;
        for (int i = 0; i < FrameChanges::kTileColumns; ++i)
            if (now[i] != (kOnBlack ? 0 : before[i])) bits |= 1u << i;
        Ends(bits, row);
        for (int i = 0; i < kVectors; ++i) std::memcpy(before + i * 8, &n[i], sizeof(Vec));
    }
    return row;
}
#endif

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

}  // namespace

// Where whole bands change (a small display is all heat), the frame goes out as one rectangle,
// not one a band: a band's first rectangle joins the last one above it when the rectangle that
// holds both adds little to them, and lies clear of its neighbours: the one left of the upper
// (the bands above are in order, left to right) and the one right of the lower.
bool FrameChanges::JoinDown(std::size_t index, std::size_t count)
{
    FrameRect& upper = mRects[index - 1];
    const FrameRect& lower = mRects[index];
    const int left = std::min(upper.x, lower.x);
    const int right = std::max(upper.x + upper.width, lower.x + lower.width);
    const std::int64_t parts = std::int64_t{upper.width} * upper.height + std::int64_t{lower.width} * lower.height;
    const std::int64_t whole = std::int64_t{right - left} * (lower.y + lower.height - upper.y);
    if (whole - parts > parts / kJoinWaste) return false;
    if (index >= 2 && mRects[index - 2].x + mRects[index - 2].width > left) return false;
    if (index + 1 < count && mRects[index + 1].x < right) return false;
    upper = FrameRect{left, upper.y, right - left, lower.y + lower.height - upper.y};
    return true;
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
            const auto note = [&](int t, int x, const TileRow& tile) {
                zero[t] &= static_cast<std::uint8_t>(tile.black);
                spans[t] = tile.changed ? Span{x + tile.first, x + tile.last} : Span{};
                rowAny |= tile.changed;
            };
            // The whole tiles, then the one the right edge cuts.
            for (int t = 0; t < wholeTiles; ++t) {
                const int x = t * kTileColumns;
                note(t, x,
                     black[t] != 0 ? CompareWholeTileRow<true>(now + x, before + x) : CompareWholeTileRow<false>(now + x, before + x));
            }
            if (wholeTiles < mTiles) {
                const int x = wholeTiles * kTileColumns;
                note(wholeTiles, x, ComparePartTileRow(now + x, before + x, mWidth - x));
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
        if (!any) continue;
        const std::size_t first = count;  // this band's rectangles, left to right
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
            mRects[count++] = FrameRect{run.left, run.top, run.right - run.left + 1, run.bottom - run.top + 1};
        }
        if (first > 0 && JoinDown(first, count)) {
            std::copy(mRects.begin() + static_cast<std::ptrdiff_t>(first) + 1,
                      mRects.begin() + static_cast<std::ptrdiff_t>(count), mRects.begin() + static_cast<std::ptrdiff_t>(first));
            --count;
        }
    }
    return {mRects.data(), count};
}

}  // namespace nubilo::device
