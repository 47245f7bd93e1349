#include "device/sdl/screen_note.h"

#include "device/sdl/note_font.h"
#include "platform/rgb565.h"

#include <algorithm>

namespace nubilo::device {
namespace {

constexpr int kPadding = 2;  // glyph pixels between the box's edge and the text
constexpr int kInset = 2;    // glyph pixels between the picture's corner and the box

// No five-bit red widens to the note's reds, so a screen read can tell the note from any frame.
constexpr bool NoFrameRed(std::uint8_t red)
{
    for (std::uint32_t v = 0; v < 32; ++v)
        if (platform::Widen5(v) == red) return false;
    return true;
}
static_assert(NoFrameRed(kNoteBoxColour.r) && NoFrameRed(kNoteTextColour.r));

}  // namespace

int ScreenNote::ScaleFor(const ViewLayout& view, int areaHeight) { return std::max({view.zoom, areaHeight / 360, 1}); }

void ScreenNote::Show(std::string_view text)
{
    mText.assign(text);
    // A glyph row of five columns has at most three runs.
    mRects.clear();
    mRects.reserve(mText.size() * kGlyphHeight * 3);
    mShown = true;
    Build();
}

void ScreenNote::Place(const ViewLayout& view, int areaHeight)
{
    mView = view;
    mAreaHeight = areaHeight;
    if (mShown) Build();
}

void ScreenNote::Build()
{
    const int scale = ScaleFor(mView, mAreaHeight);
    // A view cut at the window's edges has its corner outside: the note stays in the window.
    const int left = std::max(mView.x, 0) + kInset * scale;
    const int top = std::max(mView.y, 0) + kInset * scale;
    const int columns = mText.empty() ? 0 : static_cast<int>(mText.size()) * kGlyphAdvance - 1;
    mBox = SDL_Rect{left, top, (columns + 2 * kPadding) * scale, (kGlyphHeight + 2 * kPadding) * scale};
    mRects.clear();
    const int textLeft = left + kPadding * scale;
    const int textTop = top + kPadding * scale;
    for (std::size_t i = 0; i < mText.size(); ++i) {
        const GlyphRows& rows = Glyph(mText[i]);
        const int glyphLeft = textLeft + static_cast<int>(i) * kGlyphAdvance * scale;
        for (int row = 0; row < kGlyphHeight; ++row) {
            int column = 0;
            while (column < kGlyphWidth) {
                const auto lit = [&](int c) { return (rows[static_cast<std::size_t>(row)] >> (kGlyphWidth - 1 - c) & 1) != 0; };
                if (!lit(column)) {
                    ++column;
                    continue;
                }
                const int start = column;
                while (column < kGlyphWidth && lit(column)) ++column;
                mRects.push_back(SDL_Rect{glyphLeft + start * scale, textTop + row * scale, (column - start) * scale, scale});
            }
        }
    }
}

void ScreenNote::Draw(SDL_Surface* surface) const
{
    if (!mShown || surface == nullptr) return;
    SDL_FillRect(surface, &mBox, SDL_MapRGB(surface->format, kNoteBoxColour.r, kNoteBoxColour.g, kNoteBoxColour.b));
    if (!mRects.empty())
        SDL_FillRects(surface, mRects.data(), static_cast<int>(mRects.size()),
                      SDL_MapRGB(surface->format, kNoteTextColour.r, kNoteTextColour.g, kNoteTextColour.b));
}

void ScreenNote::Draw(SDL_Renderer* renderer) const
{
    if (!mShown || renderer == nullptr) return;
    SDL_SetRenderDrawBlendMode(renderer, SDL_BLENDMODE_NONE);
    SDL_SetRenderDrawColor(renderer, kNoteBoxColour.r, kNoteBoxColour.g, kNoteBoxColour.b, 255);
    SDL_RenderFillRect(renderer, &mBox);
    SDL_SetRenderDrawColor(renderer, kNoteTextColour.r, kNoteTextColour.g, kNoteTextColour.b, 255);
    if (!mRects.empty()) SDL_RenderFillRects(renderer, mRects.data(), static_cast<int>(mRects.size()));
}

}  // namespace nubilo::device
