// Window creation and destruction, the message queue and the accelerators.
#include "platform/last_error.h"
#include "platform/resources.h"

#include "tests/support/platform_fixture.h"

#include <iterator>

namespace {

using namespace nubilo::test;

class WindowSystem : public PlatformTest {};

// Globals, because the window procedure cannot see a test's locals. The first two are filled in by
// CreateProbeProc; gCreateResult goes the other way and is what WM_CREATE answers. It keeps its
// value between tests, so each test that uses it sets it first.
HWND gCreatedHandle = nullptr;
void* gCreateParam = nullptr;
LRESULT gCreateResult = 0;

// Answers WM_CREATE itself to control the result, and so has to record it by hand. Other messages
// go on to RecordingProc.
LRESULT CreateProbeProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    if (message == WM_CREATE) {
        gCreatedHandle = window;
        gCreateParam = reinterpret_cast<const CREATESTRUCTW*>(lParam)->lpCreateParams;
        gSeen.push_back({message, wParam, lParam, 0});
        return gCreateResult;
    }
    return RecordingProc(window, message, wParam, lParam);
}

TEST_F(WindowSystem, CreateSendsWmCreateBeforeItReturns)
{
    ASSERT_NE(RegisterTestClass(CreateProbeProc), 0);
    int marker = 0;
    gCreateResult = 0;
    const HWND window = CreateTestWindow(&marker);
    ASSERT_NE(window, nullptr);
    // The handle was stored while CreateTestWindow was still running, so it was already the final
    // one when WM_CREATE arrived.
    EXPECT_EQ(gCreatedHandle, window);
    EXPECT_EQ(gCreateParam, &marker);
    ASSERT_FALSE(gSeen.empty());
    EXPECT_EQ(gSeen.front().message, WM_CREATE);
    EXPECT_EQ(FindWindowW(kClassName, kTitle), window);
    // The class matches but the title does not; when both are given, both must fit.
    EXPECT_EQ(FindWindowW(kClassName, u"Other title"), nullptr);
}

TEST_F(WindowSystem, CreateFailsWhenWmCreateSaysSo)
{
    ASSERT_NE(RegisterTestClass(CreateProbeProc), 0);
    gCreateResult = -1;
    EXPECT_EQ(CreateTestWindow(), nullptr);
    // An answer of -1 undoes the creation: the window still gets WM_DESTROY, and the caller gets
    // null.
    EXPECT_EQ(MessagesSeen(), (std::vector<UINT>{WM_CREATE, WM_DESTROY}));
    // Must go back to 0 first, or the second creation would be refused as well.
    gCreateResult = 0;
    EXPECT_NE(CreateTestWindow(), nullptr) << "the failed window left nothing behind";
}

TEST_F(WindowSystem, CloseDestroysAndDestroyEndsTheLoop)
{
    RegisterTestClass();
    const HWND window = CreateTestWindow();
    ASSERT_NE(window, nullptr);
    // Drops what was recorded during creation, so the lists below can be compared whole.
    gSeen.clear();
    EXPECT_TRUE(PostMessageW(window, WM_CLOSE, 0, 0));
    MSG m{};
    ASSERT_TRUE(PeekMessageW(&m, nullptr, 0, 0, PM_REMOVE));
    EXPECT_EQ(m.message, WM_CLOSE);
    EXPECT_EQ(m.hwnd, window);
    // Posting only queued the message. This one dispatch brings both WM_CLOSE and WM_DESTROY to
    // the procedure and leaves WM_QUIT waiting for the next peek.
    DispatchMessageW(&m);
    EXPECT_EQ(MessagesSeen(), (std::vector<UINT>{WM_CLOSE, WM_DESTROY}));
    ASSERT_TRUE(PeekMessageW(&m, nullptr, 0, 0, PM_REMOVE));
    EXPECT_EQ(m.message, WM_QUIT);
    EXPECT_EQ(m.wParam, 0u);
    EXPECT_FALSE(PeekMessageW(&m, nullptr, 0, 0, PM_REMOVE)) << "the quit message comes once";
    // The window is gone: calls on it fail without touching its procedure.
    gSeen.clear();
    EXPECT_EQ(SendMessageW(window, WM_CLOSE, 0, 0), 0);
    EXPECT_EQ(GetLastError(), ERROR_INVALID_WINDOW_HANDLE);
    EXPECT_FALSE(DestroyWindow(window));
    EXPECT_TRUE(gSeen.empty());
    EXPECT_EQ(FindWindowW(kClassName, nullptr), nullptr);
}

TEST_F(WindowSystem, QuitComesAfterTheMessagesAlreadyWaiting)
{
    RegisterTestClass();
    const HWND window = CreateTestWindow();
    PostMessageW(window, WM_APP, 1, 0);
    // Asked for between the two posts, yet the quit is held back until no posted message is left,
    // so even the later one comes out first. The 7 arrives as its wParam.
    PostQuitMessage(7);
    PostMessageW(window, WM_APP, 2, 0);
    MSG m{};
    std::vector<std::pair<UINT, WPARAM>> order;
    while (PeekMessageW(&m, nullptr, 0, 0, PM_REMOVE)) {
        order.emplace_back(m.message, m.wParam);
        if (m.message == WM_QUIT) break;
    }
    EXPECT_EQ(order, (std::vector<std::pair<UINT, WPARAM>>{{WM_APP, 1}, {WM_APP, 2}, {WM_QUIT, 7}}));
}

TEST_F(WindowSystem, PeekWithoutRemoveLeavesTheMessage)
{
    RegisterTestClass();
    const HWND window = CreateTestWindow();
    PostMessageW(window, WM_APP, 5, 0);
    MSG m{};
    ASSERT_TRUE(PeekMessageW(&m, nullptr, 0, 0, PM_NOREMOVE));
    // Finds the message only because the peek before left it in the queue. The two WM_APP
    // arguments are the lowest and highest message to accept.
    ASSERT_TRUE(PeekMessageW(&m, nullptr, WM_APP, WM_APP, PM_REMOVE));
    EXPECT_EQ(m.wParam, 5u);
    EXPECT_FALSE(PeekMessageW(&m, nullptr, 0, 0, PM_REMOVE));
}

TEST_F(WindowSystem, MisuseFailsWithALastError)
{
    // Has to run before the class is registered, since that is the failure it checks.
    EXPECT_EQ(CreateTestWindow(), nullptr);
    EXPECT_EQ(GetLastError(), ERROR_CANNOT_FIND_WND_CLASS);
    ASSERT_NE(RegisterTestClass(), 0);
    EXPECT_EQ(RegisterTestClass(), 0);
    EXPECT_EQ(GetLastError(), ERROR_CLASS_ALREADY_EXISTS);
    EXPECT_EQ(RegisterClassW(nullptr), 0);
    EXPECT_EQ(GetLastError(), ERROR_INVALID_PARAMETER);

    const HWND window = CreateTestWindow();
    ASSERT_NE(window, nullptr);
    EXPECT_EQ(CreateTestWindow(), nullptr) << "one program window at a time";
    // A made-up value that no call gave out. Each function has to compare it with the known
    // window; following it as a pointer would crash.
    const HWND stranger = reinterpret_cast<HWND>(static_cast<std::uintptr_t>(0x1234560));
    EXPECT_FALSE(ShowWindow(stranger, SW_SHOW));
    EXPECT_FALSE(UpdateWindow(stranger));
    EXPECT_FALSE(PostMessageW(stranger, WM_APP, 0, 0));
    EXPECT_FALSE(SetForegroundWindow(stranger));
    MSG m{};
    m.hwnd = stranger;
    m.message = WM_CLOSE;
    EXPECT_EQ(DispatchMessageW(&m), 0);
    EXPECT_EQ(DispatchMessageW(nullptr), 0);
    EXPECT_FALSE(PeekMessageW(nullptr, nullptr, 0, 0, PM_REMOVE));
    EXPECT_EQ(TranslateAcceleratorW(window, nullptr, &m), 0);
    // The address of a real object that is no accelerator table, so a check for null alone would
    // not be enough.
    EXPECT_EQ(TranslateAcceleratorW(window, reinterpret_cast<HACCEL>(&m), &m), 0) << "not a table of ours";
    EXPECT_NE(FindWindowW(kClassName, nullptr), nullptr) << "the window survived it all";
}

TEST_F(WindowSystem, ShowAndUpdatePaintOnce)
{
    RegisterTestClass();
    const HWND window = CreateTestWindow();
    gSeen.clear();
    EXPECT_TRUE(ShowWindow(window, SW_SHOW)) << "created visible";
    EXPECT_TRUE(UpdateWindow(window));
    // The first update has painted everything, so this one succeeds without sending a second
    // WM_PAINT.
    EXPECT_TRUE(UpdateWindow(window));
    EXPECT_EQ(MessagesSeen(), (std::vector<UINT>{WM_PAINT}));
}

TEST_F(WindowSystem, ActivationBookkeepingIsHarmless)
{
    SHACTIVATEINFO info{};
    // A marker value: the calls may change fActive but have to leave this field alone.
    info.cbSize = 12;
    const HWND window = reinterpret_cast<HWND>(static_cast<std::uintptr_t>(0x40));
    EXPECT_TRUE(SHHandleWMActivate(window, WA_ACTIVE, 0, &info, 0));
    EXPECT_EQ(info.fActive, 1u);
    // The state is in the low word only. WA_INACTIVE is 0, but with 1 in the high word the whole
    // wParam is 0x10000, so testing all of it would take the window for active.
    EXPECT_TRUE(SHHandleWMActivate(window, MAKEWPARAM(WA_INACTIVE, 1), 0, &info, 0));
    EXPECT_EQ(info.fActive, 0u);
    EXPECT_EQ(info.cbSize, 12u);
    EXPECT_TRUE(SHHandleWMSettingChange(window, 0, 0, &info));
    EXPECT_FALSE(SHHandleWMActivate(window, WA_ACTIVE, 0, nullptr, 0));
    EXPECT_NE(GetStockObject(WHITE_BRUSH), nullptr);
    EXPECT_EQ(GetStockObject(-1), nullptr);
}

// Accelerators, as a program's message loop runs them.
constexpr WORD kSelectAll = 40003;
// FNOINVERT is set in the entries but not in the modifiers that the keys are queued with, so it
// must not take part in the match.
constexpr ACCEL kAccelerators[] = {
    {FVIRTKEY | FCONTROL | FNOINVERT, 'A', kSelectAll},
    {FVIRTKEY | FCONTROL | FNOINVERT, 'Q', IDOK},
};
constexpr nubilo::platform::AcceleratorTableResource kTables[] = {{3, kAccelerators, std::size(kAccelerators)}};
constexpr nubilo::platform::ResourceTable kResources = {nullptr, 0, kTables, std::size(kTables), nullptr, 0, nullptr, 0};

// The 1 in the high word of an expected command marks it as coming from an accelerator; the low
// word is the entry's command. An empty list means that no entry matched.
struct KeyCase {
    const char* label;
    std::vector<std::pair<WORD, BYTE>> keys;  // virtual key, modifiers held
    std::vector<WPARAM> commands;             // wParam of each WM_COMMAND the procedure saw
    bool closed;
};

TEST_F(WindowSystem, AcceleratorsMatchTheKeyWithTheModifiersItCameWith)
{
    nubilo::platform::RegisterResources(&kResources);
    // The modifiers must match exactly, so an extra shift stops ctrl+q. In the last case both keys
    // are queued before either is read: the 'A' must keep its ctrl and the 'Q' must not borrow it.
    const KeyCase cases[] = {
        {"ctrl+q", {{'Q', FCONTROL}}, {MAKEWPARAM(IDOK, 1)}, true},
        {"ctrl+a", {{'A', FCONTROL}}, {MAKEWPARAM(kSelectAll, 1)}, false},
        {"q alone", {{'Q', 0}}, {}, false},
        {"ctrl+shift+q", {{'Q', FCONTROL | FSHIFT}}, {}, false},
        {"ctrl released before the second q", {{'A', FCONTROL}, {'Q', 0}}, {MAKEWPARAM(kSelectAll, 1)}, false},
    };
    for (const auto& c : cases) {
        // Without a reset the second round would fail, as the class would still be registered and
        // the one window still open.
        nubilo::platform::ResetWindowSystem();
        RegisterTestClass();
        ASSERT_NE(CreateTestWindow(), nullptr);
        const HACCEL table = LoadAcceleratorsW(nullptr, MAKEINTRESOURCEW(3));
        ASSERT_NE(table, nullptr);
        for (const auto& [key, modifiers] : c.keys) {
            nubilo::platform::QueueKeyPress(key, modifiers);
        }
        gSeen.clear();
        bool quit = false;
        int translated = 0;
        MSG m{};
        while (!quit && PeekMessageW(&m, nullptr, 0, 0, PM_REMOVE)) {
            if (m.message == WM_QUIT) {
                quit = true;
                break;
            }
            // Comes before the dispatch, and a match skips the rest of the loop; otherwise the
            // procedure would get the key as well as its command.
            if (TranslateAcceleratorW(m.hwnd, table, &m) != 0) {
                ++translated;
                continue;
            }
            TranslateMessage(&m);
            DispatchMessageW(&m);
        }
        std::vector<WPARAM> commands;
        int keyDownsDispatched = 0;
        for (const auto& s : gSeen) {
            if (s.message == WM_COMMAND) commands.push_back(s.wParam);
            if (s.message == WM_KEYDOWN) ++keyDownsDispatched;
        }
        EXPECT_EQ(commands, c.commands) << c.label;
        EXPECT_EQ(translated, static_cast<int>(c.commands.size())) << c.label;
        // In the last case two keys give one command, so one key is translated and 2 - 1 = 1
        // WM_KEYDOWN reaches the procedure.
        EXPECT_EQ(keyDownsDispatched, static_cast<int>(c.keys.size() - c.commands.size()))
            << c.label << ": a translated key is not dispatched as well";
        EXPECT_EQ(quit, c.closed) << c.label;
    }
    // The table is registered for the whole process, so it is taken back for the tests that
    // follow.
    nubilo::platform::RegisterResources(nullptr);
}

}  // namespace
