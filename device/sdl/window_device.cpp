#include "device/sdl/window_device.h"

#include "device/capture_request.h"
#include "device/input_recorder.h"
#include "host/message_text.h"
#include "device/script_player.h"
#include "device/step_deadline.h"
#include "device/sdl/dialog_watch.h"
#include "device/sdl/display_loss.h"
#include "device/sdl/sdl_keys.h"
#include "device/sdl/screen_saver.h"
#include "device/sdl/window_memory.h"
#include "device/sdl/window_icon.h"
#include "device/sdl/window_manager.h"
#include "device/sdl/window_presenter.h"
#include "host/close_signals.h"
#include "platform/resources.h"
#include "platform/wide_text.h"

#include <SDL.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <thread>

namespace nubilo::device {

using platform::DeviceBackend;
using platform::DisplayProperties;
using platform::StepsEnded;
using platform::IsMessageQueueEmpty;
using platform::KeyModifiers;
using platform::ProgramWindow;
using platform::QueueActivation;
using platform::QueueDeviceAction;
using platform::QueueInput;
using platform::QueueKeyDown;
using platform::QueueKeyUp;
using platform::PenChange;
using platform::PenInput;
using platform::PenView;
using platform::Utf16ToUtf8;

namespace {

// The variable is set to something: an empty value counts as unset.
bool IsSet(const char* variable)
{
    const char* value = std::getenv(variable);
    return value != nullptr && value[0] != 0;
}

// display names the variable that says where, for the message.
bool InitVideo(const char* driver, const char* display, std::string& error)
{
    if (driver != nullptr) SDL_SetHint(SDL_HINT_VIDEODRIVER, driver);
    if (SDL_InitSubSystem(SDL_INIT_VIDEO) == 0) return true;
    error = "cannot open a window";
    if (display != nullptr) error.append(" on ").append(display).append("=").append(std::getenv(display));
    error.append(": ").append(SDL_GetError());
    SDL_Quit();
    return false;
}

// Undoes a successful OpenVideo.
void CloseVideo()
{
    SDL_QuitSubSystem(SDL_INIT_VIDEO);
    SDL_Quit();
}

// Opens SDL's video on the display server the environment names: X11 first, then Wayland (on
// Windows, its own desktop).
// Left to itself SDL would probe every driver (with noise on stderr) and end on one that shows
// nothing (offscreen); SDL_VIDEODRIVER, when set, still decides.
bool OpenVideo(std::string& error)
{
    bool opened = false;
    if (IsSet("SDL_VIDEODRIVER")) {
        opened = InitVideo(nullptr, nullptr, error);
    } else {
#ifdef _WIN32
        opened = InitVideo("windows", nullptr, error);  // the desktop is always there
#else
        if (!IsSet("DISPLAY") && !IsSet("WAYLAND_DISPLAY")) {
            error = "no display server (DISPLAY and WAYLAND_DISPLAY are unset)";
            return false;
        }
        if (IsSet("DISPLAY")) opened = InitVideo("x11", "DISPLAY", error);
        if (!opened && IsSet("WAYLAND_DISPLAY")) opened = InitVideo("wayland", "WAYLAND_DISPLAY", error);
#endif
    }
    if (!opened) return false;
    const char* driver = SDL_GetCurrentVideoDriver();
    const std::string name = driver != nullptr ? driver : "";
    if ((name == "offscreen" || name == "dummy") && !IsSet("SDL_VIDEODRIVER")) {
        error = "no display server answers (SDL found only its " + name + " driver)";
        CloseVideo();
        return false;
    }
    return true;
}

// SDL's video, started once a run: the default device's probe, the desktop's size and the
// device itself share it, and the device stops it as it closes. A failed start starts nothing,
// so it may be tried again.
bool gVideoStarted = false;

// The desktop entry's name (app/desktop/nubilo.desktop, its StartupWMClass): as the window's
// X11 class and Wayland app id it lets the taskbar and Alt-Tab join the window to the entry and
// show its name and icon.
constexpr const char* kDesktopEntryId = "nubilo";

bool StartVideo(std::string& error)
{
    if (gVideoStarted) return true;
    // Hints SDL reads as its video starts are given here, before the first start.
    SDL_SetHint(SDL_HINT_RENDER_SCALE_QUALITY, "nearest");
    // SDL drops a click that comes within moments of the window gaining the focus: the click
    // that focuses an unfocused window, or any tap where the focus follows the pointer. On a
    // touch screen every tap is such a click; each one is the pen's.
    SDL_SetHint(SDL_HINT_MOUSE_FOCUS_CLICKTHROUGH, "1");
    AllowScreenSaverFromTheStart();
#ifndef _WIN32
    // SDL 2 reads these from the environment itself (Wayland as its video starts, X11 as each
    // window is made); one the user set stays.
    setenv("SDL_VIDEO_X11_WMCLASS", kDesktopEntryId, 0);
    setenv("SDL_VIDEO_WAYLAND_WMCLASS", kDesktopEntryId, 0);
#endif
    PrepareWindowIcon();
    gVideoStarted = OpenVideo(error);
    return gVideoStarted;
}

void StopVideo()
{
    // SDL's video ends by talking to the display: without one it is left as it is.
    if (gVideoStarted && !DisplayLost()) CloseVideo();
    gVideoStarted = false;
}


std::int64_t NowNanoseconds()
{
    return std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

class WindowDevice final : public DeviceBackend {
public:
    explicit WindowDevice(const DeviceSettings& settings)
        : mSettings(settings), mZoom(settings.zoom), mFullScreen(settings.fullScreen)
    {
        if (!settings.inputPath.empty() || !settings.script.empty()) mScript.emplace(settings.script);
    }

    ~WindowDevice() override
    {
        RememberWindow();
        CloseWindow();
        StopVideo();
    }

    WindowDevice(const WindowDevice&) = delete;
    WindowDevice& operator=(const WindowDevice&) = delete;

    bool Open(std::string& error)
    {
        if (!StartVideo(error)) return false;
        // Some drivers open and still cannot make a window (SDL's Wayland driver without EGL): a
        // run that could show nothing must not start.
        SDL_Window* probe = SDL_CreateWindow("", SDL_WINDOWPOS_UNDEFINED, SDL_WINDOWPOS_UNDEFINED, 1, 1, SDL_WINDOW_HIDDEN);
        if (probe == nullptr) {
            error = std::string("cannot create a window on SDL's ") + SDL_GetCurrentVideoDriver() + " driver: " + SDL_GetError();
            return false;
        }
        WatchDisplayConnection(probe);
        SDL_DestroyWindow(probe);
        if (mZoom == 0) mZoom = LargestZoomThatFits();
        RecallWindow();
        std::string description;
        mPath = ChoosePresentPath(description);
        // Which way it presents is no news to a user, only to whoever measures it.
        if (mSettings.verbose) std::fprintf(stderr, "nubilo: window: %s\n", description.c_str());
        if (!mSettings.recordPath.empty()) {
            const GXDisplayProperties& props = DisplayProperties();
            if (!mRecorder.Open(mSettings.recordPath, props.cxWidth, props.cyHeight, error,
                                mSettings.given.Name(Setting::Record)))
                return false;
        }
        return true;
    }

    void BeginPass() override
    {
        if (mScript) mScript->BeginPass();
        // Only the real clock waits for a step, so only it reads the clock.
        if (StepsWait()) mDeadline.Observe(StepsEnded(), NowNanoseconds());
        if (EndedByLostDisplay()) return;
        SDL_Event event;
        while (Poll(event)) Handle(event);
        if (EndedByLostDisplay()) return;
        if (mNoteEnds != 0 && SDL_GetTicks64() >= mNoteEnds) EndNote();
        // Nothing to do this pass: wait for input until the next step is due. The frame loop
        // itself never sleeps; on the virtual clock every pass has its step, so none waits.
        const std::int64_t wait = WaitBeforeNextStep();
        if (wait <= 0) return;
        const auto milliseconds = static_cast<int>((wait + 999'999) / 1'000'000);
        bool got = false;
        {
            const LossReturnsHere reading;
            got = SDL_WaitEventTimeout(&event, milliseconds) != 0;
        }
        if (got && !DisplayLost()) {
            Handle(event);
            while (Poll(event)) Handle(event);
        }
    }

    // The next event; none once the display is gone, even one SDL still holds: handling it
    // could call on the display.
    static bool Poll(SDL_Event& event)
    {
        if (DisplayLost()) return false;
        const LossReturnsHere reading;
        return SDL_PollEvent(&event) != 0 && !DisplayLost();
    }

    void WindowCreated(std::u16string_view title, bool visible) override
    {
        if (DisplayLost()) return;
        CloseWindow();
        const GXDisplayProperties& props = DisplayProperties();
        const int width = static_cast<int>(props.cxWidth);
        const int height = static_cast<int>(props.cyHeight);
        // The title bar shows the product's name, as the menu entry, the about box and --version
        // do; the program's own title stays what the program gave (GetWindowTextW still reads it).
        const std::u16string_view product = platform::RegisteredProductName();
        const std::string name = Utf16ToUtf8(product.empty() ? title : product);
        // Made hidden and shown once its size hints are set: a window manager (or anyone) that
        // reads them when the window is mapped must find the minimum size there already.
        const Uint32 flags = SDL_WINDOW_HIDDEN | SDL_WINDOW_RESIZABLE;
        // Never larger than the work area, whatever the zoom: a window's edges are where its
        // user reaches them.
        const SDL_Rect area = WorkArea();
        const SDL_Rect place = OpeningPlace(std::min(width * mZoom, area.w), std::min(height * mZoom, area.h), area);
        mWindow = SDL_CreateWindow(name.c_str(), place.x, place.y, place.w, place.h, flags);
        if (mWindow == nullptr) {
            std::fprintf(stderr, "nubilo: cannot create the window: %s\n", SDL_GetError());
            return;
        }
        // No smaller than the display at zoom 1: smaller, it is cut, and the exit button in the
        // top-right corner goes first. A display larger than the screen has no such size.
        if (width <= area.w && height <= area.h) SDL_SetWindowMinimumSize(mWindow, width, height);
        if (visible) SDL_ShowWindow(mWindow);
        mActive = visible;
        mPresenter = std::make_unique<WindowPresenter>(mPath, kMaxZoom, mSettings.verbose);
        std::string error;
        if (!mPresenter->Attach(mWindow, error)) {
            std::fprintf(stderr, "nubilo: cannot draw in the window: %s\n", error.c_str());
            mPresenter.reset();
            return;
        }
        mShowing = true;
        if (mFullScreen) {
            mFullScreen = false;
            EnterFullScreen();
        }
        HoldOffScreenSaver();
        Present(true);
    }

    void WindowIcon(std::span<const platform::IconPicture> pictures) override
    {
        if (!DisplayLost()) SetWindowIcon(mWindow, pictures);
    }

    void WindowShown(bool visible) override
    {
        if (mWindow == nullptr || DisplayLost()) return;
        if (visible)
            SDL_ShowWindow(mWindow);
        else
            SDL_HideWindow(mWindow);
    }

    // Hidden, not destroyed, until the device closes: input already on its way to the window
    // (the key-up of the Ctrl+Q that closed it) must still find it.
    void WindowDestroyed() override
    {
        mShowing = false;
        if (mWindow != nullptr && !DisplayLost()) SDL_HideWindow(mWindow);
        mActive = false;
    }

    void Raise() override
    {
        if (mWindow == nullptr || DisplayLost()) return;
        SDL_ShowWindow(mWindow);
        SDL_RaiseWindow(mWindow);
    }

    void FramePresented(const std::uint8_t* pixels, int pitch, int, int) override
    {
        mFrame = pixels;
        mFramePitch = pitch;
        if (mShowing) Present(false);
    }

    int ShowMessageBox(HWND owner, std::u16string_view text, std::u16string_view caption) override
    {
        // A scripted run has nobody to click: it answers as the headless device does; so does a
        // run whose display is gone, as after a close signal.
        if (mScript || DisplayLost()) return DeviceBackend::ShowMessageBox(owner, text, caption);
        const std::string title = Utf16ToUtf8(caption);
        const std::string message = Utf16ToUtf8(text);
        // One button that both Return and Escape press.
        SDL_MessageBoxButtonData button{};
        button.flags = SDL_MESSAGEBOX_BUTTON_RETURNKEY_DEFAULT | SDL_MESSAGEBOX_BUTTON_ESCAPEKEY_DEFAULT;
        button.buttonid = IDOK;
        button.text = "OK";
        SDL_MessageBoxData data{};
        data.flags = SDL_MESSAGEBOX_INFORMATION;
#ifdef _WIN32
        data.window = owner != nullptr && owner == ProgramWindow() ? mWindow : nullptr;
#else
        // The box follows the window's driver: SDL's own box on X11, zenity on Wayland. With no
        // window SDL tries them all, and a zenity that cannot show anything counts as closed.
        data.window = mWindow;
        if (mWindow == nullptr && !DriverHasDialogs()) {
            SDL_SetError("SDL's %s driver shows no dialogs", SDL_GetCurrentVideoDriver());
            return NoDialogs(owner, text, caption);
        }
#endif
        data.title = title.c_str();
        data.message = message.c_str();
        data.numbuttons = 1;
        data.buttons = &button;
        int pressed = IDOK;
        bool shown = false;
        SDL_ClearError();  // the reason, if it fails, is this box's
        {
#ifdef _WIN32
            // A box of no window's over the still-shown window (the about box after the exit
            // button, which ends the run without closing the window) was drawn black under Wine,
            // though its own pixels were right: the window steps aside for it.
            const bool stepAside =
                data.window == nullptr && mWindow != nullptr && (SDL_GetWindowFlags(mWindow) & SDL_WINDOW_SHOWN) != 0;
            if (stepAside) SDL_HideWindow(mWindow);
#endif
            const DialogWatch watch;
            shown = ShowWithPlainTitle(data, &pressed);
#ifdef _WIN32
            if (stepAside) SDL_ShowWindow(mWindow);
#endif
        }
        // A box's helper has its own connection: one that failed may have met the display's
        // going away, which the window's connection learns on reading.
        if (!shown && !DisplayLost()) {
            const LossReturnsHere reading;
            SDL_PumpEvents();
        }
        // Closed by a close signal, or lost with the display: the text still goes out, where a
        // terminal or a log sees it.
        if (host::CloseSignalReceived() || DisplayLost()) return DeviceBackend::ShowMessageBox(owner, text, caption);
        if (!shown) return NoDialogs(owner, text, caption);
        return IDOK;  // closing the box counts as OK: it is the only answer
    }

private:
    // Someone who started us from a terminal should learn why no dialog came up, once.
    int NoDialogs(HWND owner, std::u16string_view text, std::u16string_view caption)
    {
        if (!mToldNoDialogs) {
            const char* reason = SDL_GetError();
            std::fprintf(stderr, "nubilo: cannot show dialogs in a window (%s); they follow here\n",
                         reason[0] != 0 ? reason : "SDL gave no reason");
        }
        mToldNoDialogs = true;
        return DeviceBackend::ShowMessageBox(owner, text, caption);
    }

    static bool DriverHasDialogs()
    {
        const char* driver = SDL_GetCurrentVideoDriver();
        const std::string name = driver != nullptr ? driver : "";
        return name == "x11" || name == "wayland";
    }

    // SDL's X11 box takes the locale from the environment while it is up, and under a UTF-8
    // locale it types the title so that tools which find windows by name (xdotool) miss it.
    // Plain ASCII text is the same in the C locale, so the box gets that.
    static bool ShowWithPlainTitle(const SDL_MessageBoxData& data, int* pressed)
    {
        const auto ascii = [](const char* t) {
            for (; *t != 0; ++t)
                if (static_cast<unsigned char>(*t) >= 0x80) return false;
            return true;
        };
        if (!ascii(data.title) || !ascii(data.message)) return SDL_ShowMessageBox(&data, pressed) == 0;
#ifdef _WIN32
        return SDL_ShowMessageBox(&data, pressed) == 0;  // Windows' own boxes take no locale
#else
        const char* saved = std::getenv("LC_ALL");
        const std::string previous = saved != nullptr ? saved : "";
        setenv("LC_ALL", "C", 1);
        const bool shown = SDL_ShowMessageBox(&data, pressed) == 0;
        if (saved != nullptr)
            setenv("LC_ALL", previous.c_str(), 1);
        else
            unsetenv("LC_ALL");
        return shown;
#endif
    }


    // Steps wait for their time on the real clock; on the virtual clock they never do.
    bool StepsWait() const { return mSettings.clock == ClockKind::Real; }

    // A run from the menu opens the window as the last one left it (device/sdl/window_memory.h):
    // in full screen or not, unless the settings say which.
    void RecallWindow()
    {
        const std::string& path = mSettings.windowStatePath;
        if (path.empty()) return;
        std::string reason;
        mRecalled = ReadWindowMemory(path, mMemory, reason);
        if (!mRecalled) {
            mMemory = WindowMemory{};
            if (!reason.empty())
                std::fprintf(stderr, "nubilo: %s: %s; the window opens as if it were not there\n",
                             host::PrintablePath(path).c_str(), reason.c_str());
            return;
        }
        // Full screen as it was, for the same display and unless the settings say which.
        const GXDisplayProperties& props = DisplayProperties();
        const bool sameDisplay = mMemory.displayWidth == props.cxWidth && mMemory.displayHeight == props.cyHeight;
        if (sameDisplay && mSettings.given.Value(Setting::FullScreen).empty()) mFullScreen = mMemory.fullScreen;
    }

    // Centred at its zoom; or, after a run from the menu, where that run left it, and as large
    // for a display of the same size when no zoom is asked for. A place no monitor shows is not
    // taken back.
    SDL_Rect OpeningPlace(int width, int height, const SDL_Rect& area) const
    {
        SDL_Rect place{SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, width, height};
        if (!mRecalled || !mMemory.placeKnown) return place;
        const GXDisplayProperties& props = DisplayProperties();
        if (mSettings.zoom == 0 && mMemory.displayWidth == props.cxWidth && mMemory.displayHeight == props.cyHeight) {
            place.w = std::min(mMemory.width, area.w);
            place.h = std::min(mMemory.height, area.h);
        }
        if (OnAMonitor(SDL_Rect{mMemory.x, mMemory.y, place.w, place.h})) {
            place.x = mMemory.x;
            place.y = mMemory.y;
        }
        return place;
    }

    // At least a corner of the window that a pointer can take hold of is on some monitor.
    static bool OnAMonitor(const SDL_Rect& window)
    {
        const int displays = SDL_GetNumVideoDisplays();
        for (int i = 0; i < displays; ++i) {
            SDL_Rect bounds{};
            SDL_Rect shown{};
            if (SDL_GetDisplayBounds(i, &bounds) != 0 || SDL_IntersectRect(&window, &bounds, &shown) == SDL_FALSE) continue;
            if (shown.w >= std::min(window.w, 64) && shown.h >= std::min(window.h, 64)) return true;
        }
        return false;
    }

    // The end of a run from the menu: the window's state and its place out of full screen, for
    // the next. A place this run never learnt (the window manager made it full screen itself)
    // stays the last run's.
    void RememberWindow()
    {
        const std::string& path = mSettings.windowStatePath;
        // Without the display the window's place is not to be had; the last run's stays.
        if (path.empty() || mWindow == nullptr || DisplayLost()) return;
        WindowMemory memory = mMemory;
        memory.fullScreen = mFullScreen;
        const bool learnt = !mFullScreen || mWindowedKnown;
        if (learnt || memory.displayWidth == 0) {
            const GXDisplayProperties& props = DisplayProperties();
            memory.displayWidth = props.cxWidth;
            memory.displayHeight = props.cyHeight;
        }
        if (learnt) {
            SDL_Rect place = mWindowed;
            if (!mFullScreen) {
                SDL_GetWindowPosition(mWindow, &place.x, &place.y);
                SDL_GetWindowSize(mWindow, &place.w, &place.h);
            }
            memory.placeKnown = place.w > 0 && place.h > 0;
            memory.x = place.x;
            memory.y = place.y;
            memory.width = place.w;
            memory.height = place.h;
        }
        std::string reason;
        if (!WriteWindowMemory(path, memory, reason))
            std::fprintf(stderr, "nubilo: %s: cannot keep the window's place: %s\n", host::PrintablePath(path).c_str(),
                         reason.c_str());
    }

    // A window whose frame reaches past the work area (its size chosen before the window
    // manager framed it, or given back so by full screen) is made to fit, frame and all.
    void FitWorkArea()
    {
        if (mWindow == nullptr || mFullScreen) return;
        const SDL_Rect area = WorkArea();
        int top = 0, left = 0, bottom = 0, right = 0;
        if (SDL_GetWindowBordersSize(mWindow, &top, &left, &bottom, &right) != 0) top = left = bottom = right = 0;
        const int maxWidth = std::max(area.w - left - right, 1);
        const int maxHeight = std::max(area.h - top - bottom, 1);
        int w = 0;
        int h = 0;
        SDL_GetWindowSize(mWindow, &w, &h);
        if (w <= maxWidth && h <= maxHeight) return;
        SDL_SetWindowSize(mWindow, std::min(w, maxWidth), std::min(h, maxHeight));
        SDL_SetWindowPosition(mWindow, area.x + left, area.y + top);
    }

    // The first monitor's area that panels leave free; a huge one when SDL cannot say.
    static SDL_Rect WorkArea()
    {
        SDL_Rect usable{};
        if (SDL_GetDisplayUsableBounds(0, &usable) != 0 || usable.w <= 0 || usable.h <= 0)
            return SDL_Rect{0, 0, 1 << 16, 1 << 16};
        return usable;
    }

    int LargestZoomThatFits() const
    {
        const GXDisplayProperties& props = DisplayProperties();
        const SDL_Rect usable = WorkArea();
        if (props.cxWidth == 0 || props.cyHeight == 0) return 1;
        int zoom = static_cast<int>(usable.w / static_cast<int>(props.cxWidth));
        const int byHeight = static_cast<int>(usable.h / static_cast<int>(props.cyHeight));
        if (byHeight < zoom) zoom = byHeight;
        if (zoom > kMaxZoom) zoom = kMaxZoom;
        return zoom < 1 ? 1 : zoom;
    }

    // F12 says in the title bar, for a few seconds, what it saved: the window has no other
    // place to say it that the program's own frame would not cover. Where no title bar shows,
    // the window says it over the picture too, in a note of its own that never enters the frame.
    void ShowCaptured(const std::string& tga)
    {
        if (mWindow == nullptr || DisplayLost()) return;
        if (mNoteEnds == 0) mTitleBeforeNote = SDL_GetWindowTitle(mWindow);
        const std::string png = tga.empty() ? tga : tga.substr(0, tga.size() - 4) + ".png";
        const std::string note = tga.empty() ? " - capture not saved" : " - saved " + tga + " and " + png;
        // On the screen before the title says it, and off it before the title is as it was:
        // whoever sees the title sees the screen as it is then.
        if (mPresenter && !ShowsTitleBar()) {
            mPresenter->ShowNote(tga.empty() ? "Capture not saved" : "Saved " + FileNameOf(png));
            if (mShowing) Present(false);
        }
        SDL_SetWindowTitle(mWindow, (mTitleBeforeNote + note).c_str());
        mNoteEnds = SDL_GetTicks64() + kNoteMilliseconds;
    }

    void EndNote()
    {
        if (DisplayLost()) return;
        if (mPresenter && mPresenter->NoteShown()) {
            mPresenter->HideNote();
            if (mShowing) Present(false);
        }
        if (mWindow != nullptr) SDL_SetWindowTitle(mWindow, mTitleBeforeNote.c_str());
        mNoteEnds = 0;
    }

    static std::string FileNameOf(const std::string& path)
    {
        const std::size_t slash = path.find_last_of("/\\");
        return slash == std::string::npos ? path : path.substr(slash + 1);
    }

    // Whether the desktop shows the window's title: not in full screen, not without a frame, not
    // on an X server with no window manager to draw one, nor under a manager that frames it with
    // no top edge. Where SDL cannot tell the frame's size (Wayland), a title bar is assumed.
    bool ShowsTitleBar()
    {
        FollowFullScreenState();
        if (mFullScreen || (SDL_GetWindowFlags(mWindow) & SDL_WINDOW_BORDERLESS) != 0) return false;
        if (!HasWindowManager(mWindow)) return false;
        int top = 0;
        return SDL_GetWindowBordersSize(mWindow, &top, nullptr, nullptr, nullptr) != 0 || top > 0;
    }

    void CloseWindow()
    {
        mNoteEnds = 0;
        mShowing = false;
        if (DisplayLost()) {
            // Taking them down would talk to the display: they are left as they are.
            (void)mPresenter.release();
            mSaverHold.Abandon();
            mWindow = nullptr;
            mActive = false;
            return;
        }
        mPresenter.reset();
        mSaverHold.Release();
        if (mWindow != nullptr) SDL_DestroyWindow(mWindow);
        mWindow = nullptr;
        mActive = false;
    }

    void ToggleFullScreen()
    {
        FollowFullScreenState();
        if (mFullScreen)
            LeaveFullScreen();
        else
            EnterFullScreen();
    }

    // The window manager may put the window in full screen, or take it out, itself; F11 then
    // toggles from where the window really is.
    void FollowFullScreenState()
    {
        if (mWindow == nullptr || mCovering) return;
        const bool full =
            (SDL_GetWindowFlags(mWindow) & SDL_WINDOW_FULLSCREEN_DESKTOP) != 0 || ManagerHoldsFullScreen(mWindow);
        if (full == mFullScreen) return;
        mFullScreen = full;
        HoldOffScreenSaver();
    }

    // Full screen on the desktop: the window manager's, or with none running, the window made
    // to cover the monitor it is on.
    void EnterFullScreen()
    {
        if (mWindow == nullptr || mFullScreen) return;
        mFullScreen = true;
        HoldOffScreenSaver();
        // Where the window goes back to, and what the next run from the menu opens at.
        SDL_GetWindowPosition(mWindow, &mWindowed.x, &mWindowed.y);
        SDL_GetWindowSize(mWindow, &mWindowed.w, &mWindowed.h);
        mWindowedKnown = true;
        if (HasWindowManager(mWindow)) {
            if (SDL_SetWindowFullscreen(mWindow, SDL_WINDOW_FULLSCREEN_DESKTOP) != 0)
                std::fprintf(stderr, "nubilo: cannot switch to full screen: %s\n", SDL_GetError());
        } else {
            SDL_Rect bounds{};
            const int index = SDL_GetWindowDisplayIndex(mWindow);
            if (SDL_GetDisplayBounds(index >= 0 ? index : 0, &bounds) == 0) {
                SDL_SetWindowBordered(mWindow, SDL_FALSE);
                SDL_SetWindowPosition(mWindow, bounds.x, bounds.y);
                SDL_SetWindowSize(mWindow, bounds.w, bounds.h);
                SDL_RaiseWindow(mWindow);
                mCovering = true;
            }
        }
        Relayout();
    }

    void LeaveFullScreen()
    {
        if (mWindow == nullptr || !mFullScreen) return;
        mFullScreen = false;
        if (mCovering) {
            SDL_SetWindowSize(mWindow, mWindowed.w, mWindowed.h);
            SDL_SetWindowPosition(mWindow, mWindowed.x, mWindowed.y);
            SDL_SetWindowBordered(mWindow, SDL_TRUE);
            mCovering = false;
        } else if ((SDL_GetWindowFlags(mWindow) & SDL_WINDOW_FULLSCREEN_DESKTOP) == 0) {
            ManagerLeaveFullScreen(mWindow);  // the manager's full screen, not SDL's
        } else if (SDL_SetWindowFullscreen(mWindow, 0) != 0) {
            std::fprintf(stderr, "nubilo: cannot leave full screen: %s\n", SDL_GetError());
        } else {
            FitWorkArea();
        }
        HoldOffScreenSaver();
        Relayout();
    }

    // The last frame again, or black before the first.
    void Present(bool whole)
    {
        if (mPresenter && !DisplayLost()) mPresenter->Present(mFrame, mFramePitch, whole);
    }

    void Relayout()
    {
        if (!mPresenter || DisplayLost()) return;
        mPresenter->Resized();
        if (mShowing) Present(true);
    }

    // Window pixels, at the place and zoom the display is shown at (pen_input.h maps them).
    void Pen(PenChange change, int x, int y)
    {
        if (!mPresenter) return;
        const ViewLayout& view = mPresenter->Layout();
        PenInput(change, x, y, PenView{view.x, view.y, view.zoom});
    }

    // What the program took is what a recording holds (a scripted run's input among it).
    void InputTaken(const MSG& message, KeyModifiers modifiers) override { mRecorder.Message(message, modifiers); }

    void Close()
    {
        QueueInput(WM_CLOSE, 0, 0);
    }

    // The display went away (display_loss.h): the window is closed once, as a close signal
    // closes it, and from then on the device only keeps time. True once it is gone.
    bool EndedByLostDisplay()
    {
        if (!DisplayLost()) return false;
        if (!mToldLost) {
            mToldLost = true;
            mShowing = false;
            mActive = false;
            Close();
        }
        // Nothing to wake the wait now but the next step.
        const std::int64_t wait = WaitBeforeNextStep();
        if (wait > 0) std::this_thread::sleep_for(std::chrono::nanoseconds(wait));
        return true;
    }

    // Nanoseconds a pass with nothing to do waits for the next step; 0 where it does not wait:
    // on the virtual clock, with messages queued, or with the step due.
    std::int64_t WaitBeforeNextStep() const
    {
        if (!StepsWait() || !IsMessageQueueEmpty()) return 0;
        return mDeadline.WaitFrom(NowNanoseconds());
    }

    void Activate(bool active)
    {
        // A window on its way out (hidden by WM_DESTROY) is no user's doing.
        if (mActive == active || !mShowing) return;
        mActive = active;
        QueueActivation(active);
        HoldOffScreenSaver();
    }

    // A window lets the screen saver start, as any program that shows without being watched;
    // full screen is watched, and holds it off (see screen_saver.h).
    void HoldOffScreenSaver()
    {
        if (!DisplayLost()) mSaverHold.Set(mWindow, mFullScreen && mActive);
    }

    bool IsOurs(Uint32 windowId) const { return mWindow != nullptr && windowId == SDL_GetWindowID(mWindow); }

    void Handle(const SDL_Event& event)
    {
        switch (event.type) {
        case SDL_QUIT: Close(); break;
        case SDL_WINDOWEVENT:
            if (!IsOurs(event.window.windowID)) break;
            switch (event.window.event) {
            case SDL_WINDOWEVENT_CLOSE: Close(); break;
            // Activation follows what the user can see, not the keyboard focus: on the handheld
            // every program is full screen, so losing activation means no longer being seen,
            // while on a desktop an unfocused window is still in view and keeps drawing.
            case SDL_WINDOWEVENT_MINIMIZED:
            case SDL_WINDOWEVENT_HIDDEN: Activate(false); break;
            case SDL_WINDOWEVENT_SHOWN:
                FitWorkArea();
                Activate(true);
                break;
            case SDL_WINDOWEVENT_RESTORED:
            case SDL_WINDOWEVENT_MAXIMIZED: Activate(true); break;
            // The frame's size is known only once the manager has framed the window, after
            // the size changed or the window was shown again.
            case SDL_WINDOWEVENT_SIZE_CHANGED:
                FollowFullScreenState();
                FitWorkArea();
                Relayout();
                break;
            case SDL_WINDOWEVENT_MOVED: FitWorkArea(); break;
            case SDL_WINDOWEVENT_EXPOSED:
                FitWorkArea();
                Activate(true);
                Present(true);
                break;
            default: break;
            }
            break;
        case SDL_MOUSEBUTTONDOWN:
            if (event.button.button != SDL_BUTTON_LEFT || !IsOurs(event.button.windowID)) break;
            Pen(PenChange::Down, event.button.x, event.button.y);
            break;
        case SDL_MOUSEMOTION:
            Pen(PenChange::Move, event.motion.x, event.motion.y);
            break;
        case SDL_MOUSEBUTTONUP:
            if (event.button.button != SDL_BUTTON_LEFT) break;
            Pen(PenChange::Up, event.button.x, event.button.y);
            break;
        case SDL_KEYDOWN:
        case SDL_KEYUP: HandleKey(event.key, event.type == SDL_KEYDOWN); break;
        default: break;
        }
    }

    void HandleKey(const SDL_KeyboardEvent& key, bool down)
    {
        const SDL_Keycode sym = key.keysym.sym;
        // The device's own keys, never the program's: F12 saves a capture, F11 and Alt+Enter
        // switch full screen.
        if (sym == SDLK_F12) {
            if (down && key.repeat == 0) QueueDeviceAction([this] { ShowCaptured(CaptureWithPng()); });
            return;
        }
        const bool altEnter = (sym == SDLK_RETURN || sym == SDLK_KP_ENTER) && (key.keysym.mod & KMOD_ALT) != 0;
        if (sym == SDLK_F11 || altEnter || (sym == SDLK_RETURN && !down && mReturnTaken)) {
            if (down && key.repeat == 0) ToggleFullScreen();
            mReturnTaken = altEnter && down;
            return;
        }
        // In full screen Escape is the way out, as everywhere on a desktop, and nothing else;
        // in a window it is the program's.
        FollowFullScreenState();
        if (sym == SDLK_ESCAPE && (mFullScreen || (!down && mEscapeTaken))) {
            if (down && key.repeat == 0) LeaveFullScreen();
            mEscapeTaken = down;
            return;
        }
        const WORD vk = VirtualKeyOf(sym);
        if (vk == 0) return;
        const KeyModifiers modifiers = ModifiersOf(key.keysym.mod);
        if (down) {
            QueueKeyDown(vk, modifiers, key.repeat != 0);
        } else {
            QueueKeyUp(vk, modifiers);
        }
    }

    const DeviceSettings& mSettings;
    int mZoom = 1;  // 0 in the settings: the largest that fits, known once the video is up
    bool mFullScreen = false;
    std::optional<ScriptPlayer> mScript;
    WindowMemory mMemory;  // the last run's window, when the settings keep it
    bool mRecalled = false;
    PresentPath mPath = PresentPath::Surface;
    SDL_Window* mWindow = nullptr;
    ScreenSaverHold mSaverHold;  // let go before the window is destroyed
    std::unique_ptr<WindowPresenter> mPresenter;
    const std::uint8_t* mFrame = nullptr;  // the last frame handed over, which stays where it is
    int mFramePitch = 0;
    StepDeadline mDeadline;
    InputRecorder mRecorder;
    bool mShowing = false;  // frames go to the window from its creation to its destruction
    bool mActive = false;  // what the program was last told: the window is seen
    bool mCovering = false;  // full screen without a window manager: the window covers the monitor
    SDL_Rect mWindowed{};    // where the window was before full screen
    bool mWindowedKnown = false;
    bool mReturnTaken = false;  // the Return of an Alt+Enter: its release is ours too
    bool mEscapeTaken = false;  // the Escape that left full screen: its release is ours too
    bool mToldNoDialogs = false;
    bool mToldLost = false;  // the display's loss has closed the window
    static constexpr Uint64 kNoteMilliseconds = 3000;
    std::string mTitleBeforeNote;
    Uint64 mNoteEnds = 0;  // while a note is in the title bar: when it goes
};

}  // namespace

bool DesktopSize(std::uint32_t& width, std::uint32_t& height, std::string& error)
{
    if (!StartVideo(error)) return false;
    SDL_DisplayMode mode{};
    const bool known = SDL_GetDesktopDisplayMode(0, &mode) == 0 && mode.w > 0 && mode.h > 0;
    if (known) {
        width = static_cast<std::uint32_t>(mode.w);
        height = static_cast<std::uint32_t>(mode.h);
    } else {
        error = std::string("the desktop's size is unknown: ") + SDL_GetError();
    }
    return known;
}

bool CanOpenWindowDevice()
{
    std::string ignored;
    return StartVideo(ignored);
}

std::unique_ptr<platform::DeviceBackend> OpenWindowDevice(const DeviceSettings& settings, std::string& error)
{
    auto device = std::make_unique<WindowDevice>(settings);
    if (!device->Open(error)) return nullptr;
    return device;
}

}  // namespace nubilo::device
