#include "device/window_device.h"

#include "device/capture_request.h"
#include "platform/wide_text.h"

#include <SDL.h>

#include <cstdio>
#include <cstdlib>

namespace nubilo::device {

using platform::DeviceBackend;
using platform::DisplayProperties;
using platform::FrameBufferBytes;
using platform::FrameBufferOrigin;
using platform::IsMessageQueueEmpty;
using platform::KeyModifiers;
using platform::ProgramWindow;
using platform::QueueActivation;
using platform::QueueDeviceAction;
using platform::QueueInput;
using platform::QueueKeyDown;
using platform::QueueKeyUp;
using platform::QueuePen;
using platform::Utf16ToUtf8;

namespace {

bool Named(const char* variable)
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

// Opens SDL's video on the display server the environment names: X11 first, then Wayland.
// Left to itself SDL would probe every driver (with noise on stderr) and end on one that shows
// nothing (offscreen); SDL_VIDEODRIVER, when set, still decides.
bool OpenVideo(std::string& error)
{
    bool opened = false;
    if (Named("SDL_VIDEODRIVER")) {
        opened = InitVideo(nullptr, nullptr, error);
    } else {
        if (!Named("DISPLAY") && !Named("WAYLAND_DISPLAY")) {
            error = "no display server (DISPLAY and WAYLAND_DISPLAY are unset)";
            return false;
        }
        if (Named("DISPLAY")) opened = InitVideo("x11", "DISPLAY", error);
        if (!opened && Named("WAYLAND_DISPLAY")) opened = InitVideo("wayland", "WAYLAND_DISPLAY", error);
    }
    if (!opened) return false;
    const char* driver = SDL_GetCurrentVideoDriver();
    const std::string name = driver != nullptr ? driver : "";
    if ((name == "offscreen" || name == "dummy") && !Named("SDL_VIDEODRIVER")) {
        error = "no display server answers (SDL found only its " + name + " driver)";
        SDL_QuitSubSystem(SDL_INIT_VIDEO);
        SDL_Quit();
        return false;
    }
    return true;
}

KeyModifiers ModifiersOf(Uint16 mod)
{
    KeyModifiers m = 0;
    if ((mod & KMOD_CTRL) != 0) m |= FCONTROL;
    if ((mod & KMOD_SHIFT) != 0) m |= FSHIFT;
    if ((mod & KMOD_ALT) != 0) m |= FALT;
    return m;
}

// The virtual key of an SDL key, or 0 for keys the program has no use for.
WORD VirtualKeyOf(SDL_Keycode key)
{
    if (key >= SDLK_a && key <= SDLK_z) return static_cast<WORD>('A' + (key - SDLK_a));
    if (key >= SDLK_0 && key <= SDLK_9) return static_cast<WORD>('0' + (key - SDLK_0));
    if (key >= SDLK_F1 && key <= SDLK_F12) return static_cast<WORD>(VK_F1 + (key - SDLK_F1));
    switch (key) {
    case SDLK_RETURN: return VK_RETURN;
    case SDLK_ESCAPE: return VK_ESCAPE;
    case SDLK_SPACE: return VK_SPACE;
    case SDLK_LCTRL:
    case SDLK_RCTRL: return VK_CONTROL;
    case SDLK_LSHIFT:
    case SDLK_RSHIFT: return VK_SHIFT;
    case SDLK_LALT:
    case SDLK_RALT: return VK_MENU;
    default: return 0;
    }
}

class WindowDevice final : public DeviceBackend {
public:
    WindowDevice(const DeviceSettings& settings, std::optional<ScriptPlayer> script)
        : mZoom(settings.zoom), mScript(std::move(script))
    {
    }

    ~WindowDevice() override
    {
        CloseWindow();
        if (mVideo) SDL_QuitSubSystem(SDL_INIT_VIDEO);
        SDL_Quit();
    }

    WindowDevice(const WindowDevice&) = delete;
    WindowDevice& operator=(const WindowDevice&) = delete;

    bool Open(std::string& error)
    {
        SDL_SetHint(SDL_HINT_RENDER_SCALE_QUALITY, "nearest");
        if (!OpenVideo(error)) return false;
        mVideo = true;
        if (mZoom == 0) mZoom = LargestZoomThatFits();
        return true;
    }

    void BeginPass() override
    {
        if (mScript) mScript->BeginPass();
        SDL_Event event;
        while (SDL_PollEvent(&event) != 0) Handle(event);
        // Nothing to do this pass: give the processor back for at most a millisecond. The
        // frame loop's clock is real time, so the steps keep their timing.
        if (IsMessageQueueEmpty() && SDL_WaitEventTimeout(&event, 1) != 0) {
            Handle(event);
            while (SDL_PollEvent(&event) != 0) Handle(event);
        }
    }

    void WindowCreated(HWND, std::u16string_view title, int, int, bool visible) override
    {
        CloseWindow();
        const GXDisplayProperties& props = DisplayProperties();
        mWidth = static_cast<int>(props.cxWidth);
        mHeight = static_cast<int>(props.cyHeight);
        const std::string name = Utf16ToUtf8(title);
        mWindow = SDL_CreateWindow(name.c_str(), SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, mWidth * mZoom,
                                   mHeight * mZoom, visible ? SDL_WINDOW_SHOWN : SDL_WINDOW_HIDDEN);
        if (mWindow == nullptr) {
            std::fprintf(stderr, "nubilo: cannot create the window: %s\n", SDL_GetError());
            return;
        }
        mRenderer = SDL_CreateRenderer(mWindow, -1, 0);
        if (mRenderer == nullptr) mRenderer = SDL_CreateRenderer(mWindow, -1, SDL_RENDERER_SOFTWARE);
        if (mRenderer == nullptr) {
            std::fprintf(stderr, "nubilo: cannot draw in the window: %s\n", SDL_GetError());
            return;
        }
        // Only 16-bit rows of whole pixels can be shown as they are; the program draws nothing
        // on other displays anyway.
        const bool showable = props.cBPP == 16 && props.cbxPitch == 2 && props.cbyPitch > 0;
        if (showable) {
            const Uint32 format = (props.ffFormat & kfDirect565) != 0 ? SDL_PIXELFORMAT_RGB565 : SDL_PIXELFORMAT_RGB555;
            mTexture = SDL_CreateTexture(mRenderer, format, SDL_TEXTUREACCESS_STREAMING, mWidth, mHeight);
        }
        mShowing = true;
        Present();
    }

    void WindowShown(bool visible) override
    {
        if (mWindow == nullptr) return;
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
        if (mWindow != nullptr) SDL_HideWindow(mWindow);
        mPenDown = false;
        mFocused = false;
    }

    void Raise() override
    {
        if (mWindow == nullptr) return;
        SDL_ShowWindow(mWindow);
        SDL_RaiseWindow(mWindow);
    }

    void FramePresented() override
    {
        if (mShowing) Present();
    }

    int ShowMessageBox(HWND owner, std::u16string_view text, std::u16string_view caption) override
    {
        const std::string title = Utf16ToUtf8(caption);
        const std::string message = Utf16ToUtf8(text);
        // One button that both Return and Escape press.
        SDL_MessageBoxButtonData button{};
        button.flags = SDL_MESSAGEBOX_BUTTON_RETURNKEY_DEFAULT | SDL_MESSAGEBOX_BUTTON_ESCAPEKEY_DEFAULT;
        button.buttonid = IDOK;
        button.text = "OK";
        SDL_MessageBoxData data{};
        data.flags = SDL_MESSAGEBOX_INFORMATION;
        data.window = owner != nullptr && owner == ProgramWindow() ? mWindow : nullptr;
        data.title = title.c_str();
        data.message = message.c_str();
        data.numbuttons = 1;
        data.buttons = &button;
        int pressed = IDOK;
        const bool shown = ShowWithPlainTitle(data, &pressed);
        if (!shown) {
            // Someone who started us from a terminal should learn why no dialog came up, once.
            if (!mToldNoDialogs)
                std::fprintf(stderr, "nubilo: cannot show dialogs in a window (%s); they follow here\n",
                             SDL_GetError());
            mToldNoDialogs = true;
            return DeviceBackend::ShowMessageBox(owner, text, caption);
        }
        return IDOK;  // closing the box counts as OK: it is the only answer
    }

private:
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
        const char* saved = std::getenv("LC_ALL");
        const std::string previous = saved != nullptr ? saved : "";
        setenv("LC_ALL", "C", 1);
        const bool shown = SDL_ShowMessageBox(&data, pressed) == 0;
        if (saved != nullptr)
            setenv("LC_ALL", previous.c_str(), 1);
        else
            unsetenv("LC_ALL");
        return shown;
    }


    int LargestZoomThatFits() const
    {
        const GXDisplayProperties& props = DisplayProperties();
        SDL_Rect usable{};
        if (SDL_GetDisplayUsableBounds(0, &usable) != 0 || props.cxWidth == 0 || props.cyHeight == 0) return 1;
        int zoom = static_cast<int>(usable.w / static_cast<int>(props.cxWidth));
        const int byHeight = static_cast<int>(usable.h / static_cast<int>(props.cyHeight));
        if (byHeight < zoom) zoom = byHeight;
        if (zoom > kMaxZoom) zoom = kMaxZoom;
        return zoom < 1 ? 1 : zoom;
    }

    void Present()
    {
        if (mRenderer == nullptr) return;
        if (mTexture != nullptr) {
            const GXDisplayProperties& props = DisplayProperties();
            SDL_UpdateTexture(mTexture, nullptr, FrameBufferBytes().data() + FrameBufferOrigin(), props.cbyPitch);
        }
        SDL_SetRenderDrawColor(mRenderer, 0, 0, 0, 255);
        SDL_RenderClear(mRenderer);
        if (mTexture != nullptr) SDL_RenderCopy(mRenderer, mTexture, nullptr, nullptr);
        SDL_RenderPresent(mRenderer);
    }

    void CloseWindow()
    {
        mShowing = false;
        if (mTexture != nullptr) SDL_DestroyTexture(mTexture);
        if (mRenderer != nullptr) SDL_DestroyRenderer(mRenderer);
        if (mWindow != nullptr) SDL_DestroyWindow(mWindow);
        mTexture = nullptr;
        mRenderer = nullptr;
        mWindow = nullptr;
        mPenDown = false;
        mFocused = false;
    }

    // Window pixels to display pixels; QueuePen clamps to the display.
    void Pen(UINT message, int x, int y)
    {
        const auto toDisplay = [this](int v) { return v >= 0 ? v / mZoom : -1; };
        QueuePen(message, toDisplay(x), toDisplay(y));
    }

    bool IsOurs(Uint32 windowId) const { return mWindow != nullptr && windowId == SDL_GetWindowID(mWindow); }

    void Handle(const SDL_Event& event)
    {
        switch (event.type) {
        case SDL_QUIT: QueueInput(WM_CLOSE, 0, 0); break;
        case SDL_WINDOWEVENT:
            if (!IsOurs(event.window.windowID)) break;
            switch (event.window.event) {
            case SDL_WINDOWEVENT_CLOSE: QueueInput(WM_CLOSE, 0, 0); break;
            case SDL_WINDOWEVENT_FOCUS_GAINED:
                if (mFocused) break;
                mFocused = true;
                QueueActivation(true);
                break;
            case SDL_WINDOWEVENT_FOCUS_LOST:
                if (!mFocused) break;
                mFocused = false;
                QueueActivation(false);
                break;
            case SDL_WINDOWEVENT_EXPOSED: Present(); break;
            default: break;
            }
            break;
        case SDL_MOUSEBUTTONDOWN:
            if (event.button.button != SDL_BUTTON_LEFT || !IsOurs(event.button.windowID)) break;
            mPenDown = true;
            Pen(WM_LBUTTONDOWN, event.button.x, event.button.y);
            break;
        case SDL_MOUSEMOTION:
            // A pen is only seen while it touches the screen.
            if (!mPenDown) break;
            Pen(WM_MOUSEMOVE, event.motion.x, event.motion.y);
            break;
        case SDL_MOUSEBUTTONUP:
            if (event.button.button != SDL_BUTTON_LEFT || !mPenDown) break;
            mPenDown = false;
            Pen(WM_LBUTTONUP, event.button.x, event.button.y);
            break;
        case SDL_KEYDOWN:
        case SDL_KEYUP: {
            const bool down = event.type == SDL_KEYDOWN;
            if (event.key.keysym.sym == SDLK_F12) {
                // The capture key belongs to the device, not to the program.
                if (down && event.key.repeat == 0) QueueDeviceAction([] { RequestCapture(nullptr); });
                break;
            }
            const WORD key = VirtualKeyOf(event.key.keysym.sym);
            if (key == 0) break;
            if (down)
                QueueKeyDown(key, ModifiersOf(event.key.keysym.mod), event.key.repeat != 0);
            else
                QueueKeyUp(key, ModifiersOf(event.key.keysym.mod));
            break;
        }
        default: break;
        }
    }

    int mZoom = 1;
    std::optional<ScriptPlayer> mScript;
    bool mVideo = false;
    SDL_Window* mWindow = nullptr;
    SDL_Renderer* mRenderer = nullptr;
    SDL_Texture* mTexture = nullptr;
    int mWidth = 0;
    int mHeight = 0;
    bool mShowing = false;  // frames go to the window from its creation to its destruction
    bool mPenDown = false;
    bool mFocused = false;
    bool mToldNoDialogs = false;
};

}  // namespace

bool CanOpenWindowDevice()
{
    std::string ignored;
    if (!OpenVideo(ignored)) return false;
    SDL_QuitSubSystem(SDL_INIT_VIDEO);
    SDL_Quit();
    return true;
}

std::unique_ptr<platform::DeviceBackend> OpenWindowDevice(const DeviceSettings& settings, std::optional<ScriptPlayer> script,
                                                std::string& error)
{
    auto device = std::make_unique<WindowDevice>(settings, std::move(script));
    if (!device->Open(error)) return nullptr;
    return device;
}

}  // namespace nubilo::device
