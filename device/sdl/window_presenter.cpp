#include "device/sdl/window_presenter.h"

#include "device/sdl/display_loss.h"
#include "platform/device_backend.h"
#include "platform/rgb565.h"

#include <algorithm>
#include <cctype>
#include <cstdio>

namespace nubilo::device {

using platform::DisplayProperties;

namespace {

// What one more rectangle sent costs, in window pixels sent: measured on Xvfb (AMD EPYC, family
// 25 model 1), a rectangle took the server about 0.8 us and us about 0.4 us, a pixel the
// server about 1.2 ns. Rectangles of the frame's changes join where that adds fewer pixels.
constexpr int kRectangleCostPixels = 1024;

// Mesa's and others' rasterisers that run on the processor while calling themselves OpenGL.
bool IsSoftwareRasteriser(std::string name)
{
    // The name is a copy, so it can be lowered in place. The lambda takes unsigned char because
    // tolower is undefined for negative values, which a plain char above 127 may have.
    std::transform(name.begin(), name.end(), name.begin(), [](unsigned char c) { return std::tolower(c); });
    for (const char* word : {"llvmpipe", "softpipe", "swrast", "software", "lavapipe"})
        if (name.find(word) != std::string::npos) return true;
    return false;
}

// The OpenGL renderer string of the current context, empty when there is none.
std::string GlRendererName()
{
    using GetString = const unsigned char* (*)(unsigned int);
    // The function is looked up at run time, so the program need not link to OpenGL. It answers
    // for the current context only, so a renderer has to exist first.
    const auto getString = reinterpret_cast<GetString>(SDL_GL_GetProcAddress("glGetString"));
    if (getString == nullptr) return "";
    const unsigned char* text = getString(0x1F01);  // GL_RENDERER
    return text != nullptr ? reinterpret_cast<const char*>(text) : "";
}

}  // namespace

// Asks in order and stops at the first answer: a renderer named by the user, a video driver that
// shows nothing, then a trial renderer. The video system must already be open, since the trial
// needs a window.
PresentPath ChoosePresentPath(std::string& description)
{
    // SDL_GetHint also reads the environment variable of the same name, so a driver set there
    // arrives here.
    const char* asked = SDL_GetHint(SDL_HINT_RENDER_DRIVER);
    if (asked != nullptr && asked[0] != 0) {
        description = std::string("presenting through SDL's renderer (SDL_RENDER_DRIVER=") + asked + ")";
        return PresentPath::Renderer;
    }
    const char* driver = SDL_GetCurrentVideoDriver();
    const std::string video = driver != nullptr ? driver : "";
    if (video == "offscreen" || video == "dummy") {
        description = "presenting through the window surface (SDL's " + video + " driver shows nothing)";
        return PresentPath::Surface;
    }
    // A hidden window of one pixel shows what SDL would render with.
    SDL_Window* probe = SDL_CreateWindow("", SDL_WINDOWPOS_UNDEFINED, SDL_WINDOWPOS_UNDEFINED, 1, 1, SDL_WINDOW_HIDDEN);
    SDL_Renderer* renderer = probe != nullptr ? SDL_CreateRenderer(probe, -1, SDL_RENDERER_ACCELERATED) : nullptr;
    // The surface is the answer unless the trial below finds real hardware.
    PresentPath path = PresentPath::Surface;
    if (renderer == nullptr) {
        // SDL_GetError still holds the reason of whichever call failed, the window's or the
        // renderer's, as nothing else has been asked of SDL since.
        description = std::string("presenting through the window surface (no hardware renderer: ") + SDL_GetError() + ")";
    } else {
        SDL_RendererInfo info{};
        SDL_GetRendererInfo(renderer, &info);
        const std::string name = info.name != nullptr ? info.name : "?";
        // rfind at position 0 is a test for the start of the name, so both "opengl" and
        // "opengles2" pass. Other renderers leave gl empty and count as hardware.
        const std::string gl = name.rfind("opengl", 0) == 0 ? GlRendererName() : "";
        if (!gl.empty() && IsSoftwareRasteriser(gl)) {
            description = "presenting through the window surface (SDL's " + name + " renderer runs on " + gl +
                          ", in software)";
        } else {
            path = PresentPath::Renderer;
            description = "presenting through SDL's " + name + " renderer" + (gl.empty() ? "" : " on " + gl);
        }
        // The renderer goes before the window it was made for.
        SDL_DestroyRenderer(renderer);
    }
    if (probe != nullptr) SDL_DestroyWindow(probe);
    return path;
}

bool WindowPresenter::Attach(SDL_Window* window, std::string& error)
{
    Detach();
    mWindow = window;
    const GXDisplayProperties& props = DisplayProperties();
    // The program draws nothing on other displays anyway, and the window stays black.
    mShowable = platform::IsShowableDisplay(props);
    const int width = static_cast<int>(props.cxWidth);
    const int height = static_cast<int>(props.cyHeight);
    std::string fallback;  // why the surface could not be had
    if (mPath == PresentPath::Surface) {
        // SDL would otherwise put the window surface on a texture of an OpenGL renderer, the
        // very cost this path avoids.
        SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
        if (SDL_GetWindowSurface(window) == nullptr) {
            // Some drivers have no surface of their own to give (SDL's Wayland driver): their
            // renderer is the only way to the screen.
            const char* why = SDL_GetError();
            fallback = why != nullptr && why[0] != 0 ? why : std::string("SDL's ") + SDL_GetCurrentVideoDriver() + " driver has none";
            mPath = PresentPath::Renderer;
        }
    }
    if (mPath == PresentPath::Renderer) {
        mRenderer = SDL_CreateRenderer(window, -1, 0);
        if (mRenderer == nullptr) mRenderer = SDL_CreateRenderer(window, -1, SDL_RENDERER_SOFTWARE);
        if (mRenderer == nullptr) {
            error = SDL_GetError();
            if (!fallback.empty()) error = "no window surface (" + fallback + ") and no renderer (" + error + ")";
            return false;
        }
        if (!fallback.empty() && mVerbose) {
            SDL_RendererInfo info{};
            SDL_GetRendererInfo(mRenderer, &info);
            std::fprintf(stderr, "nubilo: window: no window surface here (%s); presenting through SDL's %s renderer\n",
                         fallback.c_str(), info.name != nullptr ? info.name : "?");
        }
        // 8-bit channels widened by our own code, as everywhere the display is shown: an RGB565
        // texture would be widened by the renderer, whose rounding is its own.
        if (mShowable)
            mTexture = SDL_CreateTexture(mRenderer, SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_STREAMING, width, height);
    }
    mChanges.Reset(width, height);
    mSent.assign(mChanges.MaxRects() + 1, SDL_Rect{});
    Resized();
    return true;
}

// The texture goes first, because destroying a renderer frees its textures too and the pointer
// would be left dangling. mSurface is only forgotten, as it belongs to the window. The pointers
// are cleared, so a second call does nothing.
void WindowPresenter::Detach()
{
    if (mTexture != nullptr) SDL_DestroyTexture(mTexture);
    if (mRenderer != nullptr) SDL_DestroyRenderer(mRenderer);
    if (mSource != nullptr) SDL_FreeSurface(mSource);
    mTexture = nullptr;
    mRenderer = nullptr;
    mSource = nullptr;
    mSourcePixels = nullptr;
    mSurface = nullptr;
    mWindow = nullptr;
}

void WindowPresenter::Place(int areaWidth, int areaHeight)
{
    const GXDisplayProperties& props = DisplayProperties();
    const ViewLayout view =
        FitView(static_cast<int>(props.cxWidth), static_cast<int>(props.cyHeight), areaWidth, areaHeight, mMaxZoom);
    mScaler.SetLayout(view);
    mChanges.SetJoinAllowance(kRectangleCostPixels / (view.zoom * view.zoom));
    mNote.Place(mScaler.Layout(), areaHeight);
}

void WindowPresenter::ShowNote(std::string_view text)
{
    mNote.Show(text);
    mNoteFresh = true;
}

// What the note covered is the frame's again: the presenter draws only what changed, and the
// frame under the note may not have, so the whole is drawn and sent once.
void WindowPresenter::HideNote()
{
    if (!mNote.Shown()) return;
    mNote.Hide();
    mSendWhole = true;
    mChanges.Forget();
}

// Also serves as the last step of Attach. Without a window there is nothing to place, so it
// returns at once.
void WindowPresenter::Resized()
{
    if (mWindow == nullptr) return;
    mSurface = nullptr;  // SDL makes a new one for the new size
    mSendWhole = true;
    mChanges.Forget();
    int w = 0;
    int h = 0;
    // A renderer's output is counted in pixels, which can differ from the window's size on a
    // high-density screen. On the surface path the window's size is a first value, and
    // SurfaceReady places the display again by the surface's real size.
    if (mRenderer != nullptr)
        SDL_GetRendererOutputSize(mRenderer, &w, &h);
    else
        SDL_GetWindowSize(mWindow, &w, &h);
    Place(w, h);
}

// The frame stays where it is while the display does, so its surface is made once.
bool WindowPresenter::SourceReady(const std::uint8_t* frame, int pitch)
{
    // The surface is laid over the frame's own memory without a copy, so it shows new pixels by
    // itself, but the frame must outlive it. Only the address is compared: pitch and size are
    // taken to stay the same as long as it does.
    if (mSource != nullptr && mSourcePixels == frame) return true;
    if (mSource != nullptr) SDL_FreeSurface(mSource);
    const ViewLayout& view = mScaler.Layout();
    mSource = SDL_CreateRGBSurfaceWithFormatFrom(const_cast<std::uint8_t*>(frame), view.width, view.height, 16, pitch,
                                                 SDL_PIXELFORMAT_RGB565);
    // After a failure the address is null too, so the next call tries again.
    mSourcePixels = mSource != nullptr ? frame : nullptr;
    return mSource != nullptr;
}

int WindowPresenter::DrawNote(int sent)
{
    mNoteFresh = false;
    if (!mNote.Shown()) return 0;
    mNote.Draw(mSurface);
    const SDL_Rect whole{0, 0, mSurface->w, mSurface->h};
    SDL_Rect shown{};
    if (sent >= static_cast<int>(mSent.size()) || SDL_IntersectRect(&mNote.Box(), &whole, &shown) == SDL_FALSE) return 0;
    mSent[static_cast<std::size_t>(sent)] = shown;
    return 1;
}

bool WindowPresenter::SurfaceReady()
{
    if (mSurface != nullptr) return true;
    mSurface = SDL_GetWindowSurface(mWindow);
    if (mSurface == nullptr) return false;
    Place(mSurface->w, mSurface->h);
    const SDL_PixelFormat* f = mSurface->format;
    mTarget = PixelTarget{};
    mTarget.pixels = mSurface->pixels;
    mTarget.pitch = mSurface->pitch;
    mTarget.width = mSurface->w;
    mTarget.height = mSurface->h;
    mTarget.bytesPerPixel = f->BytesPerPixel;
    mTarget.streamed = std::int64_t{mSurface->pitch} * mSurface->h > kStreamedTargetBytes;
    mDirectDraw = false;
    if (f->BytesPerPixel == 4 && f->Rloss == 0 && f->Gloss == 0 && f->Bloss == 0) {
        mTarget.redShift = f->Rshift;
        mTarget.greenShift = f->Gshift;
        mTarget.blueShift = f->Bshift;
        mTarget.alphaMask = f->Amask;
        mDirectDraw = true;
    } else if (f->format == SDL_PIXELFORMAT_RGB565) {
        mDirectDraw = true;
    }
    mSendWhole = true;
    return true;
}

void WindowPresenter::Present(const std::uint8_t* frame, int pitch, bool whole)
{
    if (mWindow == nullptr || DisplayLost()) return;
    if (!mShowable) frame = nullptr;
    const auto* pixels = reinterpret_cast<const std::uint16_t*>(frame);
    const ViewLayout& view = mScaler.Layout();
    if (mRenderer != nullptr) {
        if (whole) mChanges.Forget();
        const std::span<const FrameRect> changed =
            frame != nullptr ? mChanges.Compare(pixels, pitch) : std::span<const FrameRect>{};
        // The window still shows this frame.
        if (!whole && frame != nullptr && changed.empty() && !mNoteFresh) return;
        mNoteFresh = false;
        for (const FrameRect& part : changed) {
            const SDL_Rect rect{part.x, part.y, part.width, part.height};
            void* locked = nullptr;
            int lockedPitch = 0;
            if (mTexture == nullptr || SDL_LockTexture(mTexture, &rect, &locked, &lockedPitch) != 0) continue;
            for (int y = 0; y < part.height; ++y) {
                const auto* in = reinterpret_cast<const std::uint16_t*>(frame + static_cast<std::ptrdiff_t>(part.y + y) * pitch) + part.x;
                auto* out = reinterpret_cast<std::uint32_t*>(static_cast<std::uint8_t*>(locked) + static_cast<std::ptrdiff_t>(y) * lockedPitch);
                for (int x = 0; x < part.width; ++x) {
                    const platform::Rgb888 c = platform::WidenRgb565(in[x]);
                    out[x] = 0xFF000000u | (std::uint32_t{c.r} << 16) | (std::uint32_t{c.g} << 8) | c.b;
                }
            }
            SDL_UnlockTexture(mTexture);
        }
        SDL_SetRenderDrawColor(mRenderer, 0, 0, 0, 255);
        SDL_RenderClear(mRenderer);
        const SDL_Rect to{view.x, view.y, view.width * view.zoom, view.height * view.zoom};
        if (mTexture != nullptr && frame != nullptr) SDL_RenderCopy(mRenderer, mTexture, nullptr, &to);
        mNote.Draw(mRenderer);
        SDL_RenderPresent(mRenderer);
        return;
    }
    if (!SurfaceReady()) return;
    if (whole) mSendWhole = true;
    if (mSendWhole) mChanges.Forget();
    if (SDL_MUSTLOCK(mSurface) && SDL_LockSurface(mSurface) != 0) return;
    mTarget.pixels = mSurface->pixels;
    if (mSendWhole) {
        if (mDirectDraw)
            FrameScaler::Clear(mTarget);
        else
            SDL_FillRect(mSurface, nullptr, SDL_MapRGB(mSurface->format, 0, 0, 0));
    }
    // Our own scaler draws each row's changes as soon as they are found, while the row is still
    // in the caches, and leaves the rows of a tile that did not change; SDL's blit draws the
    // rectangles afterwards. The window's pixels hold the frame before wherever nothing changed:
    // a new surface or an exposed window is sent whole.
    struct Drawing {
        FrameScaler* scaler;
        const std::uint16_t* pixels;
        int pitch;
        const PixelTarget* target;
    } drawing{&mScaler, pixels, pitch, &mTarget};
    const FrameChanges::RunSink draw{[](void* context, const FrameRect& run) {
                                         const auto& d = *static_cast<const Drawing*>(context);
                                         d.scaler->DrawRowPart(d.pixels, d.pitch, *d.target, run);
                                     },
                                     &drawing};
    const std::span<const FrameRect> changed = frame != nullptr
                                                   ? mChanges.Compare(pixels, pitch, mDirectDraw ? &draw : nullptr)
                                                   : std::span<const FrameRect>{};
    const bool blit = !mDirectDraw && frame != nullptr && !changed.empty() && SourceReady(frame, pitch);
    int sent = 0;
    for (const FrameRect& part : changed) {
        const FrameScaler::Rect r = mScaler.CoveredBy(part, mTarget);
        if (r.width == 0 || r.height == 0) continue;
        if (blit) {
            SDL_Rect from{part.x, part.y, part.width, part.height};
            SDL_Rect to{view.x + part.x * view.zoom, view.y + part.y * view.zoom, part.width * view.zoom,
                        part.height * view.zoom};
            SDL_BlitScaled(mSource, &from, mSurface, &to);
        }
        if (sent < static_cast<int>(mSent.size())) mSent[static_cast<std::size_t>(sent++)] = SDL_Rect{r.x, r.y, r.width, r.height};
    }
    if (mDirectDraw) FrameScaler::FinishDrawing();
    if (SDL_MUSTLOCK(mSurface)) SDL_UnlockSurface(mSurface);
    // Over the frame's changes, which may lie under it: drawn and sent with every frame.
    sent += DrawNote(sent);
    // Sending meets a lost display as reading events does, and SDL copes (display_loss.h).
    const LossReturnsHere sending;
    if (mSendWhole) {
        SDL_UpdateWindowSurface(mWindow);
        mSendWhole = false;
        return;
    }
    if (sent > 0) SDL_UpdateWindowSurfaceRects(mWindow, mSent.data(), sent);
}

}  // namespace nubilo::device
