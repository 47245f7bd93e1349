#include "device/sdl/ambient_window.h"

#include "device/ambient_device.h"
#include "device/script_player.h"
#include "device/sdl/host_window.h"
#include "device/sdl/window_presenter.h"
#include "device/step_deadline.h"

#include <SDL.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <memory>

namespace nubilo::device {
namespace {

// A mouse that moves farther than this from where it was first seen is a user come back, not a
// table shaken.
constexpr int kMouseSlack = 4;

std::int64_t NowNanoseconds()
{
    return std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

bool InitVideo(std::string& error)
{
    if (SDL_getenv("SDL_VIDEODRIVER") == nullptr) {
#ifdef _WIN32
        SDL_SetHint(SDL_HINT_VIDEODRIVER, "windows");
#else
        // A hack draws in an X window: Wayland has none to give it.
        SDL_SetHint(SDL_HINT_VIDEODRIVER, "x11");
#endif
    }
    if (SDL_InitSubSystem(SDL_INIT_VIDEO) == 0) return true;
    error = std::string("cannot open the video system: ") + SDL_GetError();
    SDL_Quit();
    return false;
}

// Every monitor's bounds together.
bool DesktopBounds(SDL_Rect& all, std::string& error)
{
    const int count = SDL_GetNumVideoDisplays();
    for (int i = 0; i < count; ++i) {
        SDL_Rect one{};
        if (SDL_GetDisplayBounds(i, &one) != 0) continue;
        if (all.w == 0)
            all = one;
        else
            SDL_UnionRect(&all, &one, &all);
    }
    if (all.w > 0 && all.h > 0) return true;
    error = std::string("the desktop's size is unknown: ") + SDL_GetError();
    return false;
}

bool PlaceSize(const AmbientPlace& place, int& width, int& height, std::string& error)
{
    if (!place.fullScreen) return HostWindowSize(place.hostWindow, width, height, error);
    if (!InitVideo(error)) return false;
    SDL_Rect all{};
    const bool known = DesktopBounds(all, error);
    SDL_QuitSubSystem(SDL_INIT_VIDEO);
    SDL_Quit();
    width = all.w;
    height = all.h;
    return known;
}

class AmbientWindow final : public AmbientDevice {
public:
    AmbientWindow(const DeviceSettings& settings)
        : AmbientDevice(settings.ambient.end),
          mPlace(settings.ambient),
          mZoom(std::max(settings.zoom, 1)),
          mPlayer(settings.ambient.pen, true)
    {
    }

    ~AmbientWindow() override
    {
        mPresenter.reset();
        if (mWindow != nullptr) SDL_DestroyWindow(mWindow);  // a host's window SDL leaves as it is
        if (mVideo) SDL_QuitSubSystem(SDL_INIT_VIDEO);
        SDL_Quit();
    }

    AmbientWindow(const AmbientWindow&) = delete;
    AmbientWindow& operator=(const AmbientWindow&) = delete;

    bool Open(std::string& error)
    {
        SDL_SetHint(SDL_HINT_RENDER_SCALE_QUALITY, "nearest");
        if (!InitVideo(error)) return false;
        mVideo = true;
        PresentPath path = PresentPath::Surface;
        if (mPlace.fullScreen) {
            SDL_Rect all{};
            if (!DesktopBounds(all, error)) return false;
            std::string description;
            path = ChoosePresentPath(description);
            mWindow = SDL_CreateWindow("Nubilo", all.x, all.y, all.w, all.h,
                                       SDL_WINDOW_BORDERLESS | SDL_WINDOW_ALWAYS_ON_TOP | SDL_WINDOW_SKIP_TASKBAR |
                                           SDL_WINDOW_SHOWN);
            SDL_ShowCursor(SDL_DISABLE);
        } else {
            // A window SDL did not make: the window surface is the way in, since a renderer
            // would want a pixel format of its own choosing on it.
            const void* handle = PrepareHostWindow(mPlace.hostWindow, error);
            if (handle == nullptr) return false;
            mWindow = SDL_CreateWindowFrom(handle);
        }
        if (mWindow == nullptr) {
            error = std::string("cannot draw in the window: ") + SDL_GetError();
            return false;
        }
        if (!mPlace.fullScreen) WatchHostWindow(mWindow, &HostWindowGone);
        mPresenter = std::make_unique<WindowPresenter>(path, mZoom, false);  // a saver tells nothing
        if (!mPresenter->Attach(mWindow, error)) return false;
        SDL_GetWindowSize(mWindow, &mWidth, &mHeight);
        mPresenter->Present(nullptr, 0, true);
        return true;
    }

    void BeginPass() override
    {
        mPlayer.BeginPass();
        mDeadline.Observe(platform::StepsEnded(), NowNanoseconds());
        if (!mPlace.fullScreen && !HostWindowAlive(mPlace.hostWindow)) End(false);
        SDL_Event event;
        while (SDL_PollEvent(&event) != 0) Handle(event);
        if (!platform::IsMessageQueueEmpty()) return;
        const std::int64_t wait = mDeadline.WaitFrom(NowNanoseconds());
        if (wait <= 0) return;
        if (SDL_WaitEventTimeout(&event, static_cast<int>((wait + 999'999) / 1'000'000)) != 0) {
            Handle(event);
            while (SDL_PollEvent(&event) != 0) Handle(event);
        }
    }

    void FramePresented(const std::uint8_t* pixels, int pitch, int, int) override
    {
        mFrame = pixels;
        mFramePitch = pitch;
        if (mPresenter) mPresenter->Present(pixels, pitch, false);
    }

private:
    // Called from inside an X error: no way back into SDL from there.
    static void HostWindowGone() { std::_Exit(0); }

    void Handle(const SDL_Event& event)
    {
        switch (event.type) {
        case SDL_QUIT: End(false); break;
        case SDL_WINDOWEVENT:
            if (event.window.event == SDL_WINDOWEVENT_SIZE_CHANGED || event.window.event == SDL_WINDOWEVENT_RESIZED)
                Resized();
            else if (event.window.event == SDL_WINDOWEVENT_EXPOSED && mPresenter)
                mPresenter->Present(mFrame, mFramePitch, true);
            else if (event.window.event == SDL_WINDOWEVENT_CLOSE)
                End(false);
            break;
        // Only a window of our own takes the user's input: a host's window belongs to the host,
        // who decides when the user is back.
        case SDL_KEYDOWN:
        case SDL_MOUSEBUTTONDOWN:
            if (mPlace.fullScreen) End(false);
            break;
        case SDL_MOUSEMOTION:
            if (!mPlace.fullScreen) break;
            if (!mMouseSeen) {
                mMouseSeen = true;
                mMouseX = event.motion.x;
                mMouseY = event.motion.y;
            } else if (std::abs(event.motion.x - mMouseX) > kMouseSlack || std::abs(event.motion.y - mMouseY) > kMouseSlack) {
                End(false);
            }
            break;
        default: break;
        }
    }

    // A new size is a new display, which the program sizes once as it starts: the host starts
    // the run again. A size that gives the same display just places it again.
    void Resized()
    {
        int width = 0;
        int height = 0;
        SDL_GetWindowSize(mWindow, &width, &height);
        if (width == mWidth && height == mHeight) return;
        const GXDisplayProperties& props = platform::DisplayProperties();
        if (width / mZoom != static_cast<int>(props.cxWidth) || height / mZoom != static_cast<int>(props.cyHeight))
            End(true);
        mWidth = width;
        mHeight = height;
        mPresenter->Resized();
        mPresenter->Present(mFrame, mFramePitch, true);
    }

    AmbientPlace mPlace;
    int mZoom;
    ScriptPlayer mPlayer;
    StepDeadline mDeadline;
    bool mVideo = false;
    SDL_Window* mWindow = nullptr;
    std::unique_ptr<WindowPresenter> mPresenter;
    const std::uint8_t* mFrame = nullptr;
    int mFramePitch = 0;
    int mWidth = 0;
    int mHeight = 0;
    bool mMouseSeen = false;
    int mMouseX = 0;
    int mMouseY = 0;
};

std::unique_ptr<platform::DeviceBackend> Open(const DeviceSettings& settings, std::string& error)
{
    auto device = std::make_unique<AmbientWindow>(settings);
    if (!device->Open(error)) return nullptr;
    return device;
}

}  // namespace

const DeviceKind kAmbientWindowDevice{"ambient", nullptr, &Open, ClockKind::Real, nullptr, false};

bool SizeAmbientDisplay(DeviceSettings& settings, int zoom, std::string& error)
{
    int width = 0;
    int height = 0;
    if (!PlaceSize(settings.ambient, width, height, error)) return false;
    if (width <= 0 || height <= 0) {
        error = "the window has no area to draw in";
        return false;
    }
    zoom = std::clamp(zoom, 1, kMaxZoom);
    // A desktop past the display's limits (a wall of monitors) gets bigger cells, never a
    // display the program cannot have.
    const auto fits = [&](int z) {
        const auto w = static_cast<std::uint64_t>(std::max(width / z, 1));
        const auto h = static_cast<std::uint64_t>(std::max(height / z, 1));
        return w <= kMaxScreenSide && h <= kMaxScreenSide && w * h <= kMaxScreenPixels;
    };
    while (!fits(zoom)) ++zoom;
    settings.zoom = zoom;
    return SetScreen(settings, static_cast<std::uint32_t>(std::max(width / zoom, 1)),
                     static_cast<std::uint32_t>(std::max(height / zoom, 1)), error);
}

}  // namespace nubilo::device
