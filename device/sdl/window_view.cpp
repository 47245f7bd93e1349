#include "device/sdl/window_view.h"

#include "platform/rgb565.h"

#include <algorithm>
#include <cstring>

namespace nubilo::device {
namespace {

int FloorDiv(int a, int b) { return a >= 0 ? a / b : -((-a + b - 1) / b); }

// Each of count pixels written Z times. Four pixels at a time become Z vectors of four by
// shuffles, which the compiler cannot find for itself in the plain loop.
using Four = std::uint32_t __attribute__((vector_size(16)));

template <int Z>
void Repeat(const std::uint32_t* in, int count, std::uint32_t* out)
{
    int i = 0;
    for (; i + 4 <= count; i += 4) {
        Four v;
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

}  // namespace

ViewLayout FitView(int displayWidth, int displayHeight, int areaWidth, int areaHeight, int maxZoom)
{
    ViewLayout view;
    view.width = displayWidth;
    view.height = displayHeight;
    if (displayWidth > 0 && displayHeight > 0) {
        const int zoom = std::min(areaWidth / displayWidth, areaHeight / displayHeight);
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
}

FrameScaler::Rect FrameScaler::Covered(const PixelTarget& target) const
{
    return CoveredBy(FrameRect{0, 0, mView.width, mView.height}, target);
}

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

void FrameScaler::Clear(const PixelTarget& target)
{
    if (target.pixels == nullptr) return;
    const int rowBytes = target.width * target.bytesPerPixel;
    for (int y = 0; y < target.height; ++y) {
        auto* row = static_cast<std::uint8_t*>(target.pixels) + static_cast<std::ptrdiff_t>(y) * target.pitch;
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
            // The rows of one source row are alike: copy the first.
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
        const std::uint16_t* in = src + firstColumn;
        for (int i = 0; i < count; ++i) {
            const std::uint32_t p = in[i];
            wide[i] = (platform::Widen5((p >> 11) & 0x1F) << rs) | (platform::Widen6((p >> 5) & 0x3F) << gs) |
                      (platform::Widen5(p & 0x1F) << bs) | alpha;
        }
        if (z == 1) continue;
        auto* dst = reinterpret_cast<std::uint32_t*>(out);
        if (skip == 0 && covered.width == count * z && RepeatWhole(wide, count, z, dst)) continue;
        int n = covered.width;
        for (int i = 0; i < count && n > 0; ++i) {
            const int copies = std::min(i == 0 ? z - skip : z, n);
            std::fill_n(dst, copies, wide[i]);
            dst += copies;
            n -= copies;
        }
    }
}

}  // namespace nubilo::device
