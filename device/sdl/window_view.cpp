#include "device/sdl/window_view.h"

#include "platform/rgb565.h"

#include <algorithm>
#include <cstring>

#ifdef __SSE2__
#include <emmintrin.h>
#endif

namespace nubilo::device {
namespace {

// Rounds down where plain division rounds toward zero: -1 by 3 gives -1 and not 0, so a position
// just left of the display does not count as its first column. b must be positive.
int FloorDiv(int a, int b) { return a >= 0 ? a / b : -((-a + b - 1) / b); }

// Each of count pixels written Z times. Four pixels at a time become Z vectors of four by
// shuffles, which the compiler cannot find for itself in the plain loop.
using Four = std::uint32_t __attribute__((vector_size(16)));

// Writes count * Z pixels, so out needs that much room and must not overlap in. For Z = 3 the
// pixels a b c d become the vectors aaab, bbcc and cddd.
template <int Z>
void Repeat(const std::uint32_t* in, int count, std::uint32_t* out)
{
    int i = 0;
    for (; i + 4 <= count; i += 4) {
        Four v;
        // Copied with memcpy because neither row need be aligned to 16 bytes.
        std::memcpy(&v, in + i, sizeof v);
        Four parts[Z];
        if constexpr (Z == 2) {
            parts[0] = __builtin_shufflevector(v, v, 0, 0, 1, 1);
            parts[1] = __builtin_shufflevector(v, v, 2, 2, 3, 3);
        } else if constexpr (Z == 3) {
            parts[0] = __builtin_shufflevector(v, v, 0, 0, 0, 1);
            parts[1] = __builtin_shufflevector(v, v, 1, 1, 2, 2);
            parts[2] = __builtin_shufflevector(v, v, 2, 3, 3, 3);
        } else {
            parts[0] = __builtin_shufflevector(v, v, 0, 0, 0, 0);
            parts[1] = __builtin_shufflevector(v, v, 1, 1, 1, 1);
            parts[2] = __builtin_shufflevector(v, v, 2, 2, 2, 2);
            parts[3] = __builtin_shufflevector(v, v, 3, 3, 3, 3);
        }
        std::memcpy(out + i * Z, parts, sizeof parts);
    }
    // The up to three pixels left after the groups of four.
    for (; i < count; ++i)
        for (int k = 0; k < Z; ++k) out[i * Z + k] = in[i];
}

// True when it wrote the row: the zooms that come up in practice, with no column cut off.
bool RepeatWhole(const std::uint32_t* in, int count, int z, std::uint32_t* out)
{
    switch (z) {
    case 2: Repeat<2>(in, count, out); return true;
    case 3: Repeat<3>(in, count, out); return true;
    case 4: Repeat<4>(in, count, out); return true;
    default: return false;
    }
}

// count RGB565 pixels widened to 32 bits with the channels at the given shifts, as
// platform::WidenRgb565 does. Where the channels sit as in XRGB8888 (nearly every X and Wayland
// window), eight at a time in 16-bit lanes; stream: the stores go past the caches (a large
// window's, see PixelTarget::streamed).
void Widen(const std::uint16_t* in, int count, std::uint32_t* out, unsigned rs, unsigned gs, unsigned bs,
           std::uint32_t alpha, bool streamed)
{
    int i = 0;
#ifdef __SSE2__
    if (rs == 16 && gs == 8 && bs == 0 && (alpha & 0x00FFFFFFu) == 0) {
        const bool stream = streamed && (reinterpret_cast<std::uintptr_t>(out) & 3) == 0;
        if (stream)
            for (; i < count && (reinterpret_cast<std::uintptr_t>(out + i) & 15) != 0; ++i) {
                const std::uint32_t p = in[i];
                out[i] = (platform::Widen5(p >> 11) << 16) | (platform::Widen6((p >> 5) & 0x3F) << 8) |
                         platform::Widen5(p & 0x1F) | alpha;
            }
        const __m128i five = _mm_set1_epi16(0x1F);
        const __m128i six = _mm_set1_epi16(0x3F);
        const __m128i wide5 = _mm_set1_epi16(1053);
        const __m128i wide6 = _mm_set1_epi16(4145);
        const __m128i top = _mm_set1_epi16(static_cast<short>(alpha >> 16));
        for (; i + 8 <= count; i += 8) {
            const __m128i p = _mm_loadu_si128(reinterpret_cast<const __m128i*>(in + i));
            // Widen5 and Widen6 exactly: value x 1053 >> 7 fits 16 bits; value x 4145 >> 10 is
            // the high half of (value << 6) x 4145.
            const __m128i r = _mm_srli_epi16(_mm_mullo_epi16(_mm_srli_epi16(p, 11), wide5), 7);
            const __m128i g = _mm_mulhi_epu16(_mm_slli_epi16(_mm_and_si128(_mm_srli_epi16(p, 5), six), 6), wide6);
            const __m128i b = _mm_srli_epi16(_mm_mullo_epi16(_mm_and_si128(p, five), wide5), 7);
            const __m128i low = _mm_or_si128(b, _mm_slli_epi16(g, 8));
            const __m128i high = _mm_or_si128(r, top);
            auto* to = reinterpret_cast<__m128i*>(out + i);
            if (stream) {
                _mm_stream_si128(to, _mm_unpacklo_epi16(low, high));
                _mm_stream_si128(to + 1, _mm_unpackhi_epi16(low, high));
            } else {
                _mm_storeu_si128(to, _mm_unpacklo_epi16(low, high));
                _mm_storeu_si128(to + 1, _mm_unpackhi_epi16(low, high));
            }
        }
    }
#else
    (void)streamed;
#endif
    for (; i < count; ++i) {
        const std::uint32_t p = in[i];
        out[i] = (platform::Widen5((p >> 11) & 0x1F) << rs) | (platform::Widen6((p >> 5) & 0x3F) << gs) |
                 (platform::Widen5(p & 0x1F) << bs) | alpha;
    }
}

// count pixels to a window's row; streamed: past the caches where the row allows it.
void CopyToWindow(const std::uint32_t* in, int count, std::uint32_t* out, bool streamed)
{
    int i = 0;
#ifdef __SSE2__
    if (streamed && (reinterpret_cast<std::uintptr_t>(out) & 3) == 0) {
        for (; i < count && (reinterpret_cast<std::uintptr_t>(out + i) & 15) != 0; ++i) out[i] = in[i];
        for (; i + 4 <= count; i += 4)
            _mm_stream_si128(reinterpret_cast<__m128i*>(out + i),
                             _mm_loadu_si128(reinterpret_cast<const __m128i*>(in + i)));
    }
#else
    (void)streamed;
#endif
    std::memcpy(out + i, in + i, static_cast<std::size_t>(count - i) * 4);
}

}  // namespace

void FrameScaler::FinishDrawing()
{
#ifdef __SSE2__
    _mm_sfence();  // the streamed stores reach memory before the server is told to read it
#endif
}

ViewLayout FitView(int displayWidth, int displayHeight, int areaWidth, int areaHeight, int maxZoom)
{
    ViewLayout view;
    view.width = displayWidth;
    view.height = displayHeight;
    if (displayWidth > 0 && displayHeight > 0) {
        // The tighter direction decides: a 240x320 display in an 800x700 area gives min(3, 2) = 2,
        // placed at x 160 and y 30. In a 200x300 area the quotient is 0, raised to 1, and the
        // display starts at -20, -10, its edges cut off.
        const int zoom = std::min(areaWidth / displayWidth, areaHeight / displayHeight);
        // The inner max keeps the upper bound from falling below 1, since std::clamp is undefined
        // with its bounds reversed.
        view.zoom = std::clamp(zoom, 1, std::max(1, maxZoom));
    }
    // Halves rounded down, so an odd remainder leaves the extra column on the right.
    view.x = FloorDiv(areaWidth - displayWidth * view.zoom, 2);
    view.y = FloorDiv(areaHeight - displayHeight * view.zoom, 2);
    return view;
}

void FrameScaler::SetLayout(const ViewLayout& view)
{
    mView = view;
    mRow.assign(static_cast<std::size_t>(std::max(view.width, 0)), 0);
    mZoomed.assign(static_cast<std::size_t>(std::max(view.width, 0)) * static_cast<std::size_t>(std::max(view.zoom, 1)), 0);
}

FrameScaler::Rect FrameScaler::Covered(const PixelTarget& target) const
{
    return CoveredBy(FrameRect{0, 0, mView.width, mView.height}, target);
}

// Clips the part to the display first, then to the target. With mView.x -20, zoom 1, a display 240
// wide and a target 200 wide, the left edge moves from -20 to 0 and the right from 220 to 200. A
// part wholly outside gets a size of 0, never a negative one.
FrameScaler::Rect FrameScaler::CoveredBy(const FrameRect& part, const PixelTarget& target) const
{
    const int z = mView.zoom;
    const int left = mView.x + std::max(part.x, 0) * z;
    const int top = mView.y + std::max(part.y, 0) * z;
    Rect r;
    r.x = std::max(left, 0);
    r.y = std::max(top, 0);
    const int right = std::min(mView.x + std::min(part.x + part.width, mView.width) * z, target.width);
    const int bottom = std::min(mView.y + std::min(part.y + part.height, mView.height) * z, target.height);
    r.width = std::max(right - r.x, 0);
    r.height = std::max(bottom - r.y, 0);
    return r;
}

void FrameScaler::DrawPart(const std::uint16_t* frame, int framePitch, const PixelTarget& target, const FrameRect& part)
{
    DrawRegion(frame, framePitch, target, CoveredBy(part, target));
}

void FrameScaler::DrawRowPart(const std::uint16_t* frame, int framePitch, const PixelTarget& target,
                              const FrameRect& changed)
{
    FrameRect part = changed;
    if (target.streamed) {
        // Streamed stores fill whole cache lines; a line stored in part is read from memory
        // first. So the part grows to columns of 16, which lines up with the lines wherever the
        // display's left edge does; the pixels it adds did not change, and the window shows them.
        const int left = part.x & ~15;
        part.width = std::min((part.x + part.width + 15) & ~15, mView.width) - left;
        part.x = left;
    }
    const int z = mView.zoom;
    const int left = mView.x + part.x * z;
    const int top = mView.y + part.y * z;
    const int width = part.width * z;
    if (frame == nullptr || target.pixels == nullptr || target.bytesPerPixel != 4 || part.height != 1 ||
        part.x < 0 || part.width <= 0 || part.x + part.width > mView.width || part.y < 0 || part.y >= mView.height ||
        left < 0 || top < 0 || left + width > target.width || top + z > target.height) {
        DrawPart(frame, framePitch, target, part);
        return;
    }
    const auto* src = reinterpret_cast<const std::uint16_t*>(reinterpret_cast<const std::uint8_t*>(frame) +
                                                             static_cast<std::ptrdiff_t>(part.y) * framePitch) +
                      part.x;
    auto* out = reinterpret_cast<std::uint32_t*>(static_cast<std::uint8_t*>(target.pixels) +
                                                 static_cast<std::ptrdiff_t>(top) * target.pitch) +
                left;
    const unsigned rs = static_cast<unsigned>(target.redShift);
    const unsigned gs = static_cast<unsigned>(target.greenShift);
    const unsigned bs = static_cast<unsigned>(target.blueShift);
    if (z == 1) {
        Widen(src, part.width, out, rs, gs, bs, target.alphaMask, target.streamed);
        return;
    }
    Widen(src, part.width, mRow.data(), rs, gs, bs, target.alphaMask, false);
    std::uint32_t* zoomed = mZoomed.data();
    if (!RepeatWhole(mRow.data(), part.width, z, zoomed))
        for (int i = 0; i < part.width; ++i) std::fill_n(zoomed + i * z, z, mRow[static_cast<std::size_t>(i)]);
    for (int k = 0; k < z; ++k)
        CopyToWindow(zoomed, width,
                     reinterpret_cast<std::uint32_t*>(reinterpret_cast<std::uint8_t*>(out) +
                                                      static_cast<std::ptrdiff_t>(k) * target.pitch),
                     target.streamed);
}

void FrameScaler::Clear(const PixelTarget& target)
{
    if (target.pixels == nullptr) return;
    const int rowBytes = target.width * target.bytesPerPixel;
    for (int y = 0; y < target.height; ++y) {
        auto* row = static_cast<std::uint8_t*>(target.pixels) + static_cast<std::ptrdiff_t>(y) * target.pitch;
        // Where the format has alpha, black must still be opaque, so the mask itself is the pixel.
        // Rows are cleared one at a time, leaving any padding between them alone.
        if (target.bytesPerPixel == 4 && target.alphaMask != 0)
            std::fill_n(reinterpret_cast<std::uint32_t*>(row), target.width, target.alphaMask);
        else
            std::memset(row, 0, static_cast<std::size_t>(rowBytes));
    }
}

void FrameScaler::Draw(const std::uint16_t* frame, int framePitch, const PixelTarget& target)
{
    DrawRegion(frame, framePitch, target, Covered(target));
}

// covered: a part of the target within the display's place.
void FrameScaler::DrawRegion(const std::uint16_t* frame, int framePitch, const PixelTarget& target, const Rect& covered)
{
    if (frame == nullptr || target.pixels == nullptr || covered.width == 0 || covered.height == 0) return;
    const int z = mView.zoom;
    // The source columns that reach the target, and where the first one starts.
    const int firstColumn = (covered.x - mView.x) / z;
    const int skip = (covered.x - mView.x) % z;  // its copies left of the target
    const int lastColumn = (covered.x + covered.width - 1 - mView.x) / z;
    auto* base = static_cast<std::uint8_t*>(target.pixels);
    int previousSource = -1;
    const std::uint8_t* previousRow = nullptr;
    for (int ty = covered.y; ty < covered.y + covered.height; ++ty) {
        std::uint8_t* out = base + static_cast<std::ptrdiff_t>(ty) * target.pitch +
                            static_cast<std::ptrdiff_t>(covered.x) * target.bytesPerPixel;
        const int sy = (ty - mView.y) / z;
        if (sy == previousSource) {
            // The rows of one source row are alike: the zoomed row again, or a copy of the first.
            if (target.bytesPerPixel == 4)
                CopyToWindow(mZoomed.data(), covered.width, reinterpret_cast<std::uint32_t*>(out), target.streamed);
            else
                std::memcpy(out, previousRow, static_cast<std::size_t>(covered.width) * target.bytesPerPixel);
            continue;
        }
        previousSource = sy;
        previousRow = out;
        const auto* src = reinterpret_cast<const std::uint16_t*>(reinterpret_cast<const std::uint8_t*>(frame) +
                                                                 static_cast<std::ptrdiff_t>(sy) * framePitch);
        if (target.bytesPerPixel == 2) {
            auto* dst = reinterpret_cast<std::uint16_t*>(out);
            if (z == 1) {
                std::memcpy(dst, src + firstColumn, static_cast<std::size_t>(covered.width) * 2);
                continue;
            }
            int n = covered.width;
            for (int sx = firstColumn; sx <= lastColumn && n > 0; ++sx) {
                const int copies = std::min(sx == firstColumn ? z - skip : z, n);
                std::fill_n(dst, copies, src[sx]);
                dst += copies;
                n -= copies;
            }
            continue;
        }
        // RGB565 widened as every picture of the display is.
        const unsigned rs = static_cast<unsigned>(target.redShift);
        const unsigned gs = static_cast<unsigned>(target.greenShift);
        const unsigned bs = static_cast<unsigned>(target.blueShift);
        const std::uint32_t alpha = target.alphaMask;
        std::uint32_t* wide = z == 1 ? reinterpret_cast<std::uint32_t*>(out) : mRow.data();
        const int count = lastColumn - firstColumn + 1;
        Widen(src + firstColumn, count, wide, rs, gs, bs, alpha, z == 1 && target.streamed);
        if (z == 1) continue;
        // Zoomed in a row of our own, which stays in the caches, then copied to each of the
        // window's rows for it.
        std::uint32_t* zoomed = mZoomed.data();
        if (skip != 0 || covered.width != count * z || !RepeatWhole(wide, count, z, zoomed)) {
            std::uint32_t* dst = zoomed;
            int n = covered.width;
            for (int i = 0; i < count && n > 0; ++i) {
                const int copies = std::min(i == 0 ? z - skip : z, n);
                std::fill_n(dst, copies, wide[i]);
                dst += copies;
                n -= copies;
            }
        }
        CopyToWindow(zoomed, covered.width, reinterpret_cast<std::uint32_t*>(out), target.streamed);
    }
}

}  // namespace nubilo::device
