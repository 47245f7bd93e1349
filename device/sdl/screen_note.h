// A line of text the window shows over the picture for a while, where it has no title bar to
// say it in: light text on a dark box a little in from the picture's top-left corner, scaled
// with the view and with big screens. It is the window's alone: drawn over what is shown,
// never into the frame. Made of filled rectangles, the same on a window surface and through a
// renderer, worked out when the note or the view changes, never per frame.
#pragma once

#include "device/sdl/window_view.h"

#include <SDL.h>

#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace nubilo::device {

struct NoteColour {
    std::uint8_t r, g, b;
};
// Neither is an RGB565 colour widened to 8 bits a channel, so no frame has them.
inline constexpr NoteColour kNoteBoxColour{20, 20, 20};
inline constexpr NoteColour kNoteTextColour{236, 236, 236};

class ScreenNote {
public:
    // Window pixels of the box per pixel of a glyph: the view's zoom, and at least one for every
    // 360 rows of the window, so that the text stays readable on a big screen at a small zoom.
    static int ScaleFor(const ViewLayout& view, int areaHeight);

    void Show(std::string_view text);
    void Hide() { mShown = false; }
    bool Shown() const { return mShown; }

    // Where the view sits in a window area that many pixels high; the note follows it.
    void Place(const ViewLayout& view, int areaHeight);

    // In window pixels, unclipped: the box, and the text's pixels as runs within it.
    const SDL_Rect& Box() const { return mBox; }
    std::span<const SDL_Rect> TextRects() const { return mRects; }

    // Over whatever the surface or the renderer's target holds (clipped by SDL to it).
    void Draw(SDL_Surface* surface) const;
    void Draw(SDL_Renderer* renderer) const;

private:
    void Build();

    bool mShown = false;
    std::string mText;
    ViewLayout mView;
    int mAreaHeight = 0;
    SDL_Rect mBox{};
    std::vector<SDL_Rect> mRects;  // room for the longest text's runs made by Show
};

}  // namespace nubilo::device
