// Window classes, the program's one window, its message queue and the calls around them.
#include "platform/current_device.h"

#include "host/close_signals.h"
#include "platform/display_device.h"
#include "platform/last_error.h"
#include "platform/pen_queue.h"
#include "platform/resources.h"
#include "host/single_instance.h"
#include "platform/instance_name.h"
#include "platform/wide_text.h"
#include "platform/win_api.h"

#include <chrono>
#include <deque>
#include <optional>
#include <string>
#include <vector>

namespace nubilo::platform {
namespace {

struct WindowClass {
    std::u16string name;
    WNDPROC proc = nullptr;
    UINT style = 0;
    HINSTANCE instance = nullptr;
    HICON icon = nullptr;
};

struct Window {
    HWND handle = nullptr;
    std::u16string className;
    std::u16string title;
    WNDPROC proc = nullptr;
    bool visible = false;
    bool needsPaint = true;
    bool destroying = false;
    bool holdsInstance = false;
};

struct QueueEntry {
    MSG message{};
    KeyModifiers modifiers = 0;
    std::function<void()> action;  // set: device work, not a message
    bool fromDevice = false;       // the device's input, which it is told of when taken
    bool waitsForStep = false;     // a live release: held until a step has seen the press
};

struct WindowSystem {
    std::vector<WindowClass> classes;
    std::optional<Window> window;
    std::deque<QueueEntry> queue;
    bool quitPosted = false;
    int quitCode = 0;
    bool passOpen = false;
    KeyModifiers lastModifiers = 0;  // of the message PeekMessageW gave last
    std::uintptr_t serial = 0;
    std::u16string foundClass;  // class of the other instance FindWindowW found
    bool otherInstance = false;  // another instance was found
    bool penDown = false;        // live pen input only; scripts queue as written
    std::uint64_t pressTakenAt = 0;  // StepsEnded() when the last press was taken
};

WindowSystem& System()
{
    static WindowSystem system;
    return system;
}

// Handles are plain numbers; callers never look inside. Bit 0 stays clear so a caller may set
// it, as the single-instance path does.
constexpr std::uintptr_t kFirstWindowHandle = 0x10000;
constexpr std::uintptr_t kHandleStride = 0x10;
// Stands for the window of another running instance.
const HWND kOtherInstanceWindow = reinterpret_cast<HWND>(static_cast<std::uintptr_t>(0x20));
constexpr ATOM kFirstAtom = 0xC000;

Window* FindWindowRecord(HWND handle)
{
    auto& s = System();
    if (handle == nullptr || !s.window || s.window->handle != handle) return nullptr;
    return &*s.window;
}

std::u16string_view Text(LPCWSTR text) { return text != nullptr ? std::u16string_view(text, WideLength(text)) : u""; }

const WindowClass* FindClass(LPCWSTR name)
{
    auto& s = System();
    if (name == nullptr) return nullptr;
    if (IS_INTRESOURCE(name)) {
        const auto atom = static_cast<std::size_t>(reinterpret_cast<std::uintptr_t>(name));
        if (atom < kFirstAtom || atom - kFirstAtom >= s.classes.size()) return nullptr;
        return &s.classes[atom - kFirstAtom];
    }
    for (const auto& c : s.classes)
        if (c.name == Text(name)) return &c;
    return nullptr;
}

// Other instances' requests to come to the front are looked for a few times a second, not in
// every pass: a pass with nothing to do then makes no system call (the clock is read in user
// space), and a raise still comes within a blink.
bool RaiseCheckDue()
{
    using namespace std::chrono;
    static steady_clock::time_point last{};
    const steady_clock::time_point now = steady_clock::now();
    if (now - last < milliseconds(200)) return false;
    last = now;
    return true;
}

DWORD NowMilliseconds()
{
    using namespace std::chrono;
    return static_cast<DWORD>(duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count());
}

QueueEntry& Enqueue(HWND window, UINT message, WPARAM wParam, LPARAM lParam, KeyModifiers modifiers)
{
    QueueEntry entry;
    entry.message.hwnd = window;
    entry.message.message = message;
    entry.message.wParam = wParam;
    entry.message.lParam = lParam;
    entry.message.time = NowMilliseconds();
    entry.modifiers = modifiers;
    return System().queue.emplace_back(std::move(entry));
}

// A held release stops the queue, so what came after it keeps its place behind it.
bool IsHeld(const QueueEntry& entry) { return entry.waitsForStep && StepsEnded() <= System().pressTakenAt; }

bool Matches(const MSG& m, HWND filter, UINT low, UINT high)
{
    if (filter != nullptr && m.hwnd != filter) return false;
    if (low == 0 && high == 0) return true;
    return m.message >= low && m.message <= high;
}

LRESULT CallProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    const Window* w = FindWindowRecord(window);
    if (w == nullptr || w->proc == nullptr) {
        SetLastError(ERROR_INVALID_WINDOW_HANDLE);
        return 0;
    }
    // The record may go away while the procedure runs (it may destroy the window).
    const WNDPROC proc = w->proc;
    return proc(window, message, wParam, lParam);
}

void DropWindow()
{
    auto& s = System();
    if (!s.window) return;
    const HWND handle = s.window->handle;
    const bool heldInstance = s.window->holdsInstance;
    s.window.reset();
    s.penDown = false;
    std::erase_if(s.queue, [handle](const QueueEntry& e) { return !e.action && e.message.hwnd == handle; });
    if (heldInstance) host::ReleaseInstance();
}

// The class's icon as the device takes it: each of its images in 0xAARRGGBB, opaque (an index
// past the palette is black), then its full-colour pictures. Made once a window, for the call.
void HandIconOver(HICON icon)
{
    const IconResource* resource = RegisteredIcon(icon);
    const std::size_t count = resource != nullptr ? resource->count : 0;
    std::vector<std::vector<std::uint32_t>> pixels(count);
    std::vector<IconPicture> pictures(count);
    for (std::size_t i = 0; i < count; ++i) {
        const IconImage& image = resource->images[i];
        const std::size_t size = static_cast<std::size_t>(image.width) * static_cast<std::size_t>(image.height);
        pixels[i].resize(size);
        for (std::size_t p = 0; p < size; ++p) {
            const std::uint8_t index = image.indices[p];
            pixels[i][p] = 0xFF000000u | (index < image.colours ? image.palette[index] : 0u);
        }
        pictures[i] = IconPicture{image.width, image.height, pixels[i].data()};
    }
    if (resource != nullptr && resource->pictures != nullptr)
        pictures.insert(pictures.end(), resource->pictures, resource->pictures + resource->pictureCount);
    CurrentDevice().WindowIcon(pictures);
}

}  // namespace

HWND ProgramWindow()
{
    auto& s = System();
    return s.window && !s.window->destroying ? s.window->handle : nullptr;
}

void QueueInput(UINT message, WPARAM wParam, LPARAM lParam, KeyModifiers modifiers)
{
    Enqueue(ProgramWindow(), message, wParam, lParam, modifiers).fromDevice = true;
}

void QueuePenChange(PenChange change, WORD x, WORD y)
{
    auto& s = System();
    if (change != PenChange::Down && !s.penDown) return;
    const LPARAM at = MAKELPARAM(x, y);
    if (change == PenChange::Up) {
        s.penDown = false;
        QueueEntry& release = Enqueue(ProgramWindow(), WM_LBUTTONUP, 0, at, 0);
        release.fromDevice = true;
        release.waitsForStep = true;
        return;
    }
    const UINT message = change == PenChange::Down && !s.penDown ? WM_LBUTTONDOWN : WM_MOUSEMOVE;
    s.penDown = true;
    QueueInput(message, 0, at);
}

void QueueDeviceAction(std::function<void()> action)
{
    if (!action) return;
    QueueEntry entry;
    entry.action = std::move(action);
    System().queue.push_back(std::move(entry));
}

bool IsMessageQueueEmpty()
{
    const auto& queue = System().queue;
    return queue.empty() || IsHeld(queue.front());
}

bool OtherInstanceFound() { return System().otherInstance; }

void ResetWindowSystem()
{
    auto& s = System();
    if (s.window && s.window->holdsInstance) host::ReleaseInstance();
    s = WindowSystem{};
}

}  // namespace nubilo::platform

using namespace nubilo::platform;
namespace host = nubilo::host;

ATOM RegisterClassW(const WNDCLASSW* windowClass)
{
    auto& s = System();
    if (windowClass == nullptr || windowClass->lpfnWndProc == nullptr || windowClass->lpszClassName == nullptr ||
        IS_INTRESOURCE(windowClass->lpszClassName) || windowClass->lpszClassName[0] == 0) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return 0;
    }
    if (FindClass(windowClass->lpszClassName) != nullptr) {
        SetLastError(ERROR_CLASS_ALREADY_EXISTS);
        return 0;
    }
    if (s.classes.size() >= 0x3FFF) {
        SetLastError(ERROR_NOT_ENOUGH_MEMORY);
        return 0;
    }
    s.classes.push_back({std::u16string(Text(windowClass->lpszClassName)), windowClass->lpfnWndProc,
                         windowClass->style, windowClass->hInstance, windowClass->hIcon});
    return static_cast<ATOM>(kFirstAtom + s.classes.size() - 1);
}

HWND CreateWindowExW(DWORD exStyle, LPCWSTR className, LPCWSTR windowName, DWORD style, int x, int y, int width,
                     int height, HWND parent, HMENU menu, HINSTANCE instance, void* param)
{
    auto& s = System();
    const WindowClass* windowClass = FindClass(className);
    if (windowClass == nullptr) {
        SetLastError(className == nullptr ? ERROR_INVALID_PARAMETER : ERROR_CANNOT_FIND_WND_CLASS);
        return nullptr;
    }
    if (s.window) {
        // One program window at a time.
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    // Two starts at once both find no other instance; the lock decides which one runs.
    const host::InstanceClaim claim = CurrentDevice().OneInstance()
                                          ? host::AcquireInstance(InstanceName(windowClass->name))
                                          : host::InstanceClaim::Unavailable;
    if (claim == host::InstanceClaim::HeldElsewhere) {
        s.otherInstance = true;
        SetLastError(ERROR_ALREADY_EXISTS);
        return nullptr;
    }
    Window w;
    w.handle = reinterpret_cast<HWND>(kFirstWindowHandle + kHandleStride * (s.serial++ % 0x100000));
    w.className = windowClass->name;
    w.title = std::u16string(Text(windowName));
    w.proc = windowClass->proc;
    w.visible = (style & WS_VISIBLE) != 0;
    w.holdsInstance = claim == host::InstanceClaim::Taken;
    s.window = std::move(w);
    const HWND handle = s.window->handle;
    const std::u16string title = s.window->title;
    CurrentDevice().WindowCreated(title, (style & WS_VISIBLE) != 0);
    HandIconOver(windowClass->icon);

    CREATESTRUCTW create{};
    create.lpCreateParams = param;
    create.hInstance = instance;
    create.hMenu = menu;
    create.hwndParent = parent;
    create.cx = width;
    create.cy = height;
    create.x = x;
    create.y = y;
    create.style = static_cast<LONG>(style);
    create.lpszName = windowName;
    create.lpszClass = className;
    create.dwExStyle = exStyle;
    // The procedure sees WM_CREATE before this call returns.
    const LRESULT created = CallProc(handle, WM_CREATE, 0, reinterpret_cast<LPARAM>(&create));
    if (FindWindowRecord(handle) == nullptr) return nullptr;  // destroyed from inside WM_CREATE
    if (created == -1) {
        DestroyWindow(handle);
        return nullptr;
    }
    return handle;
}

BOOL ShowWindow(HWND window, int showCommand)
{
    Window* w = FindWindowRecord(window);
    if (w == nullptr) {
        SetLastError(ERROR_INVALID_WINDOW_HANDLE);
        return FALSE;
    }
    const bool wasVisible = w->visible;
    w->visible = showCommand != SW_HIDE;
    if (w->visible && !wasVisible) w->needsPaint = true;
    if (w->visible != wasVisible) CurrentDevice().WindowShown(w->visible);
    return wasVisible ? TRUE : FALSE;
}

BOOL UpdateWindow(HWND window)
{
    Window* w = FindWindowRecord(window);
    if (w == nullptr) {
        SetLastError(ERROR_INVALID_WINDOW_HANDLE);
        return FALSE;
    }
    if (w->visible && w->needsPaint) {
        w->needsPaint = false;
        CallProc(window, WM_PAINT, 0, 0);
    }
    return TRUE;
}

BOOL DestroyWindow(HWND window)
{
    Window* w = FindWindowRecord(window);
    if (w == nullptr) {
        SetLastError(ERROR_INVALID_WINDOW_HANDLE);
        return FALSE;
    }
    if (w->destroying) return TRUE;  // asked again from inside its own WM_DESTROY
    w->destroying = true;
    CallProc(window, WM_DESTROY, 0, 0);
    if (FindWindowRecord(window) != nullptr) {
        CurrentDevice().WindowDestroyed();
        DropWindow();
    }
    return TRUE;
}

HWND FindWindowW(LPCWSTR className, LPCWSTR windowName)
{
    auto& s = System();
    if (s.window && !s.window->destroying) {
        const bool classMatches = className == nullptr || s.window->className == Text(className);
        const bool titleMatches = windowName == nullptr || s.window->title == Text(windowName);
        if (classMatches && titleMatches) return s.window->handle;
    }
    // Another process is known by its class alone: the lock is per class.
    if (className == nullptr || IS_INTRESOURCE(className) || !CurrentDevice().OneInstance()) return nullptr;
    const bool ownClass = s.window && s.window->holdsInstance && s.window->className == Text(className);
    if (!ownClass && host::IsInstanceRunningElsewhere(InstanceName(Text(className)))) {
        s.foundClass = std::u16string(Text(className));
        s.otherInstance = true;
        return kOtherInstanceWindow;
    }
    return nullptr;
}

BOOL SetForegroundWindow(HWND window)
{
    auto& s = System();
    // Bit 0 may be set by the caller; handles never use it.
    const HWND handle = reinterpret_cast<HWND>(reinterpret_cast<std::uintptr_t>(window) & ~std::uintptr_t{1});
    if (handle == kOtherInstanceWindow && !s.foundClass.empty()) {
        // Once this process holds the lock the other instance is gone, and its socket is ours.
        const bool ownLock = s.window && s.window->holdsInstance && s.window->className == s.foundClass;
        if (!ownLock && host::AskInstanceToRaise(InstanceName(s.foundClass))) return TRUE;
        SetLastError(ERROR_INVALID_WINDOW_HANDLE);
        return FALSE;
    }
    if (FindWindowRecord(handle) != nullptr) {
        CurrentDevice().Raise();
        return TRUE;
    }
    SetLastError(ERROR_INVALID_WINDOW_HANDLE);
    return FALSE;
}

BOOL PeekMessageW(MSG* message, HWND window, UINT filterMin, UINT filterMax, UINT removeFlags)
{
    auto& s = System();
    if (message == nullptr) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    if (!s.passOpen) {
        s.passOpen = true;
        if (RaiseCheckDue() && host::TakeRaiseRequests()) CurrentDevice().Raise();
        CurrentDevice().BeginPass();
        if (host::TakeCloseSignal()) QueueInput(WM_CLOSE, 0, 0);
    }
    const bool remove = (removeFlags & PM_REMOVE) != 0;
    bool held = false;
    for (auto it = s.queue.begin(); it != s.queue.end();) {
        if (IsHeld(*it)) {
            held = true;
            break;
        }
        if (it->action) {
            // Device work runs once the queue has reached it; it may queue more.
            std::function<void()> action = std::move(it->action);
            s.queue.erase(it);
            BeginDeviceWork();
            action();
            EndDeviceWork();
            it = s.queue.begin();
            continue;
        }
        if (!Matches(it->message, window, filterMin, filterMax)) {
            ++it;
            continue;
        }
        *message = it->message;
        s.lastModifiers = it->modifiers;
        if (!remove) return TRUE;
        const bool fromDevice = it->fromDevice;
        s.queue.erase(it);
        if (message->message == WM_LBUTTONDOWN) s.pressTakenAt = StepsEnded();
        if (fromDevice) CurrentDevice().InputTaken(*message, s.lastModifiers);
        return TRUE;
    }
    if (s.quitPosted && !held) {
        *message = MSG{};
        message->message = WM_QUIT;
        message->wParam = static_cast<WPARAM>(s.quitCode);
        message->time = NowMilliseconds();
        if (remove) s.quitPosted = false;
        return TRUE;
    }
    // An empty answer ends the pass; the next call starts the next one.
    s.passOpen = false;
    return FALSE;
}

int TranslateAcceleratorW(HWND window, HACCEL table, MSG* message)
{
    if (message == nullptr || table == nullptr) {
        SetLastError(table == nullptr ? ERROR_INVALID_ACCEL_HANDLE : ERROR_INVALID_PARAMETER);
        return 0;
    }
    const auto* accelerators = reinterpret_cast<const AcceleratorTableResource*>(table);
    if (!IsRegisteredAcceleratorTable(accelerators)) {
        SetLastError(ERROR_INVALID_ACCEL_HANDLE);
        return 0;
    }
    const bool keyDown = message->message == WM_KEYDOWN;
    const bool character = message->message == WM_CHAR;
    if (!keyDown && !character) return 0;
    // The modifiers held when the key came, not when it is looked at.
    const KeyModifiers held = System().lastModifiers & (FSHIFT | FCONTROL | FALT);
    for (std::size_t i = 0; i < accelerators->count; ++i) {
        const ACCEL& a = accelerators->entries[i];
        const bool virtualKey = (a.fVirt & FVIRTKEY) != 0;
        bool match = false;
        if (virtualKey)
            match = keyDown && message->wParam == a.key && (a.fVirt & (FSHIFT | FCONTROL | FALT)) == held;
        else
            match = character && message->wParam == a.key;
        if (!match) continue;
        if (FindWindowRecord(window) == nullptr) {
            SetLastError(ERROR_INVALID_WINDOW_HANDLE);
            return 0;
        }
        SendMessageW(window, WM_COMMAND, MAKEWPARAM(a.cmd, 1), 0);
        return 1;
    }
    return 0;
}

// The program reads no character messages, so keys are not turned into any.
BOOL TranslateMessage(const MSG*) { return FALSE; }

LRESULT DispatchMessageW(const MSG* message)
{
    if (message == nullptr) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return 0;
    }
    if (message->hwnd == nullptr) return 0;  // a message for the thread has no procedure
    return CallProc(message->hwnd, message->message, message->wParam, message->lParam);
}

LRESULT SendMessageW(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    return CallProc(window, message, wParam, lParam);
}

BOOL PostMessageW(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    if (window != nullptr && FindWindowRecord(window) == nullptr) {
        SetLastError(ERROR_INVALID_WINDOW_HANDLE);
        return FALSE;
    }
    Enqueue(window, message, wParam, lParam, 0);
    return TRUE;
}

void PostQuitMessage(int exitCode)
{
    auto& s = System();
    s.quitPosted = true;
    s.quitCode = exitCode;
}

LRESULT DefWindowProcW(HWND window, UINT message, WPARAM, LPARAM)
{
    if (message == WM_CLOSE) DestroyWindow(window);
    return 0;
}

int MessageBoxW(HWND owner, LPCWSTR text, LPCWSTR caption, UINT)
{
    const std::u16string_view title = caption != nullptr ? Text(caption) : u"Error";
    // Someone asked the program to end: the text still goes out, but nothing waits for a user.
    if (host::CloseSignalReceived()) return CurrentDevice().DeviceBackend::ShowMessageBox(owner, Text(text), title);
    return CurrentDevice().ShowMessageBox(owner, Text(text), title);
}

HGDIOBJ GetStockObject(int object)
{
    if (object < 0 || object > 19) return nullptr;
    return reinterpret_cast<HGDIOBJ>(static_cast<std::uintptr_t>(0x100 + 0x10 * object));
}

BOOL SHHandleWMActivate(HWND window, WPARAM wParam, LPARAM, SHACTIVATEINFO* info, DWORD)
{
    if (info == nullptr) return FALSE;
    // There is no input panel to hide or bring back; only the activation is kept.
    const bool active = LOWORD(wParam) != WA_INACTIVE;
    info->fActive = active ? 1u : 0u;
    if (!active) info->hwndLastFocus = window;
    return TRUE;
}

BOOL SHHandleWMSettingChange(HWND, WPARAM, LPARAM, SHACTIVATEINFO* info) { return info != nullptr ? TRUE : FALSE; }
