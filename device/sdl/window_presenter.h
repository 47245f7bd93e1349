// Shows the frame buffer in an SDL window through the cheapest path that reaches the screen: a
// hardware renderer where there is one; else the window surface, the frame scaled by our own
// code and sent with SDL_UpdateWindowSurface (no texture upload to a software rasteriser). The
// display sits at the largest whole zoom that fits the window, centred on black. Only the parts
// of a frame that differ from the frame before are drawn and sent: most of a frame is black or
// unchanged, and every byte sent costs the display server too.
#pragma once

#include "device/sdl/screen_note.h"
#include "device/sdl/window_view.h"

#include <SDL.h>

#include <string>
#include <vector>

namespace nubilo::device {

enum class PresentPath { Surface, Renderer };

// Decided once, when the device opens: the renderer when SDL_RENDER_DRIVER names one or SDL
// has an accelerated renderer that is not a software rasteriser in disguise (Mesa's llvmpipe
// behind OpenGL). description says which path and why, for the log.
PresentPath ChoosePresentPath(std::string& description);

class WindowPresenter {
public:
    // verbose: a fallback to the renderer is told on stderr (NUBILO_VERBOSE).
    WindowPresenter(PresentPath path, int maxZoom, bool verbose) : mPath(path), mMaxZoom(maxZoom), mVerbose(verbose) {}
    ~WindowPresenter() { Detach(); }
    WindowPresenter(const WindowPresenter&) = delete;
    WindowPresenter& operator=(const WindowPresenter&) = delete;

    // Starts drawing into the window; false with SDL's reason.
    bool Attach(SDL_Window* window, std::string& error);
    void Detach();

    // The window's size changed (resized, full screen): place the display again.
    void Resized();
    // Shows a frame (RGB565 rows pitch bytes apart, the display's size; nullptr: black). whole:
    // the window lost its pixels (exposed), send all.
    void Present(const std::uint8_t* frame, int pitch, bool whole = false);

    const ViewLayout& Layout() const { return mScaler.Layout(); }

    // A line of the window's own over the picture (screen_note.h) from the next Present on, over
    // every frame until it is hidden; then the window shows the frame alone again. Neither
    // touches the frame.
    void ShowNote(std::string_view text);
    void HideNote();
    bool NoteShown() const { return mNote.Shown(); }

private:
    void Place(int areaWidth, int areaHeight);
    bool SurfaceReady();
    bool SourceReady(const std::uint8_t* frame, int pitch);
    // The note over the window surface, its rectangle at mSent[sent]: how many it added.
    int DrawNote(int sent);

    PresentPath mPath;
    int mMaxZoom;
    bool mVerbose;
    SDL_Window* mWindow = nullptr;
    SDL_Renderer* mRenderer = nullptr;
    SDL_Texture* mTexture = nullptr;
    SDL_Surface* mSurface = nullptr;  // the window's, valid until the window's size changes
    SDL_Surface* mSource = nullptr;   // the frame as a surface, for formats we do not draw
    const std::uint8_t* mSourcePixels = nullptr;  // the frame mSource was made for
    PixelTarget mTarget;
    bool mDirectDraw = false;  // the surface's format is one FrameScaler draws
    bool mSendWhole = true;
    bool mShowable = false;    // the display is one a device shows
    FrameScaler mScaler;
    FrameChanges mChanges;
    std::vector<SDL_Rect> mSent;  // as many as mChanges gives at most and the note's, made when attached
    ScreenNote mNote;
    bool mNoteFresh = false;  // shown since the last Present: sent even if the frame is the same
};

}  // namespace nubilo::device
