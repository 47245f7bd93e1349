// Where the display sits in the window and how its pixels get there: at the largest whole zoom
// that fits the window's area, centred on black, and the pen mapped back through the same place.
#pragma once

#include "device/frame_changes.h"

#include <cstdint>
#include <vector>

namespace nubilo::device {

struct ViewLayout {
    int zoom = 1;
    int x = 0;  // window position of display pixel (0, 0); negative when the display is cut
    int y = 0;
    int width = 0;  // the display's size in its own pixels
    int height = 0;
};

// The largest whole zoom (at least 1, at most maxZoom) at which the display fits the area,
// centred. A display larger than the area even at zoom 1 is centred and cut at the edges.
ViewLayout FitView(int displayWidth, int displayHeight, int areaWidth, int areaHeight, int maxZoom);

// A window's pixels: 4 bytes a pixel with 8-bit channels at the given shifts (alpha set to
// alphaMask), or 2 bytes of RGB565.
struct PixelTarget {
    void* pixels = nullptr;
    int pitch = 0;  // bytes from one row to the next
    int width = 0;
    int height = 0;
    int bytesPerPixel = 4;
    int redShift = 16;
    int greenShift = 8;
    int blueShift = 0;
    std::uint32_t alphaMask = 0;
    // The stores go past the caches: the display server, not this thread, reads the pixels next,
    // and in a large window the lines a frame changes are seldom still cached, so a store that
    // first reads its line from memory costs twice. A small window's lines stay cached from
    // frame to frame, and there ordinary stores cost less, here and in the server's copy.
    bool streamed = true;
};

// From how many bytes of window a target's stores go past the caches. Measured on an AMD EPYC
// (family 25 model 1, 32 MiB L3) against a bare window on Xvfb: a 960x1280 window (4.9 MB) cost
// 6 % less with ordinary stores, 720x960 7 %, while 1920x1080 (8.3 MB) cost 13 % more.
inline constexpr std::int64_t kStreamedTargetBytes = 6 << 20;

// Draws RGB565 frames into a target at a layout's place and zoom, clipped to the target. The
// two row buffers it needs are made when the layout changes, never per frame.
class FrameScaler {
public:
    void SetLayout(const ViewLayout& view);
    const ViewLayout& Layout() const { return mView; }

    // frame points at pixel (0, 0); rows are framePitch bytes apart.
    void Draw(const std::uint16_t* frame, int framePitch, const PixelTarget& target);

    // Every target pixel black (the border; the display's part is drawn over it).
    static void Clear(const PixelTarget& target);

    // The part of the target the display covers, clipped: x, y, width, height.
    struct Rect {
        int x = 0, y = 0, width = 0, height = 0;
    };
    Rect Covered(const PixelTarget& target) const;
    // The part of the target a rectangle of the display covers, clipped.
    Rect CoveredBy(const FrameRect& part, const PixelTarget& target) const;
    // Draws only that part.
    void DrawPart(const std::uint16_t* frame, int framePitch, const PixelTarget& target, const FrameRect& part);
    // The same for a part one row high, as a window draws each row's changes: where the part lies
    // wholly on a 4-byte target, with none of the clipping's divisions. On a streamed target it
    // may draw more of the row (what the window shows already), never past the display.
    void DrawRowPart(const std::uint16_t* frame, int framePitch, const PixelTarget& target, const FrameRect& changed);
    // After the draws of a frame, before the target is handed on: some of them bypass the caches.
    static void FinishDrawing();

private:
    void DrawRegion(const std::uint16_t* frame, int framePitch, const PixelTarget& target, const Rect& covered);

    ViewLayout mView;
    std::vector<std::uint32_t> mRow;  // one source row widened to 32 bits
    std::vector<std::uint32_t> mZoomed;  // that row at the zoom
};

}  // namespace nubilo::device
