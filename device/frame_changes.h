// Which parts of an RGB565 frame differ from the frame before, so that a window sends only
// those: the frame is cut into tiles of kTileColumns x kBandRows pixels, and each run of changed
// tiles in a band of kBandRows rows gives one rectangle, the smallest that holds the pixels of
// the run that changed, joined with one of the band above where the join adds few pixels that
// did not change. The particles that change a frame are scattered over it, so a rectangle per
// band would span nearly all of it, and a whole tile would be mostly pixels that did not change. The frame before is
// kept as a copy, made when the size is set, never per frame, with a mark for each of its tiles
// that is all black: the cold parts of a frame are read once, not beside their copy.
#pragma once

#include <algorithm>
#include <cstdint>
#include <span>
#include <vector>

namespace nubilo::device {

struct FrameRect {
    int x = 0, y = 0, width = 0, height = 0;
    bool operator==(const FrameRect&) const = default;
};

class FrameChanges {
public:
    static constexpr int kBandRows = 16;
    static constexpr int kTileColumns = 32;

    // A frame of width x height pixels; the next Compare reports all of it.
    void Reset(int width, int height);
    // The next Compare reports all of the frame (the window lost what it showed).
    void Forget() { mKnown = false; }
    // The most rectangles one Compare gives.
    std::size_t MaxRects() const { return mRects.size(); }
    // How many pixels that did not change a join of two rectangles may add: about what one more
    // rectangle costs to send, in display pixels (0: rectangles join only where nothing is added).
    void SetJoinAllowance(int pixels) { mJoinAllowance = std::max(pixels, 0); }

    // Told of each run of changed tiles in one row as soon as that row is compared, while it is
    // still in the caches: a window draws it there and then instead of reading the frame again
    // afterwards, and leaves the tiles' rows that did not change as they are. The runs lie
    // within the rectangles Compare returns and hold every pixel that changed; a first frame
    // is one run, all of it.
    struct RunSink {
        void (*changed)(void* context, const FrameRect& run);
        void* context;
    };

    // The rectangles of frame (rows pitch bytes apart) that differ from the frame last
    // compared, in display pixels, in the order of the bands they start in, none
    // overlapping; the frame is remembered for the next call.
    std::span<const FrameRect> Compare(const std::uint16_t* frame, int pitch, const RunSink* sink = nullptr);

private:
    // Puts a band's bandRects runs (in mBandRects) among the rectangles, each joined to one of
    // the band above where that pays.
    void JoinBand(int bandTop, std::size_t bandRects, std::size_t& count);

    int mWidth = 0;
    int mHeight = 0;
    bool mKnown = false;
    std::vector<std::uint16_t> mPrevious;
    int mTiles = 0;  // tiles across
    // Where a tile changed, in frame columns and rows; right < 0: not at all.
    struct Box {
        int left = 0, right = -1, top = 0, bottom = 0;
    };
    struct Span {
        int first = 0, last = -1;
    };
    std::vector<Box> mBand;              // per tile of the band being compared
    std::vector<std::uint8_t> mZero;     // per tile of the band being compared: all black so far
    std::vector<Span> mRow;              // per tile of the row being compared
    std::vector<std::uint8_t> mBlack;    // per tile of mPrevious, band after band: all black
    std::vector<FrameRect> mRects;
    std::vector<FrameRect> mBandRects;      // the band's runs of changed tiles, before joining
    std::vector<std::size_t> mFrontier;     // the rectangles that reach into the band above
    std::vector<std::size_t> mNextFrontier;
    std::size_t mFrontierSize = 0;
    int mJoinAllowance = 0;
};

}  // namespace nubilo::device
