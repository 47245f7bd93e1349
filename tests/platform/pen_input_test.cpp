// The one pen path: view points mapped to display pixels and clamped once, presses off the
// display and moves while up dropped, and a release held until a step has seen its press, so a
// tap of any length reaches exactly one step; a script's pen lines go as written.
#include "platform/pen_input.h"

#include "tests/support/platform_fixture.h"

#include <string>
#include <vector>

namespace {

using namespace nubilo::test;
namespace platform = nubilo::platform;
using platform::PenChange;
using platform::PenView;

TEST(PenMapping, ThroughTheZoomAndNotOnTheBorder)
{
    // Left edge, top edge, zoom: 240 x 3 = 720 leaves (1920 - 720) / 2 = 600 at the side, and 320
    // x 3 = 960 leaves (1080 - 960) / 2 = 60 above.
    const PenView view{600, 60, 3};  // a 240x320 display at zoom 3, centred on a 1080p screen
    struct Case {
        int x, y;
        bool on;
        int dx, dy;
    };
    // Division rounds down, also below zero: (1319 - 600) / 3 gives 239, the last column, and (599
    // - 600) / 3 gives -1. Rounding toward zero would give 0 and count the border as column 0.
    const Case cases[] = {
        {600, 60, true, 0, 0},        {602, 62, true, 0, 0},   {603, 63, true, 1, 1},
        {1319, 1019, true, 239, 319}, {599, 60, false, -1, 0}, {600, 59, false, 0, -1},
        {1320, 500, false, 240, 146}, {597, 57, false, -1, -1}, {0, 0, false, -200, -20},
    };
    for (const auto& c : cases) {
        // The mapping itself does not clamp; it returns points such as -200,-20, so that
        // IsOnDisplay can still tell the border from the edge.
        const auto p = platform::ViewToDisplay(view, c.x, c.y);
        EXPECT_EQ(platform::IsOnDisplay(p, 240, 320), c.on) << c.x << "," << c.y;
        EXPECT_EQ(p.x, c.dx) << c.x << "," << c.y;
        EXPECT_EQ(p.y, c.dy) << c.x << "," << c.y;
    }
}

// What a device does in one pass of the frame loop, before the program reads its queue.
struct Feed {
    // The kind decides which fields count: change for Pen, scriptMessage for ScriptPen, the point
    // for both, and none of them for KeyQ.
    enum Kind { Pen, ScriptPen, KeyQ } kind = Pen;
    PenChange change = PenChange::Move;
    int x = 0;
    int y = 0;
    UINT scriptMessage = 0;
};
Feed PenAt(PenChange change, int x, int y) { return Feed{Feed::Pen, change, x, y, 0}; }
Feed ScriptAt(UINT message, int x, int y) { return Feed{Feed::ScriptPen, PenChange::Move, x, y, message}; }
Feed KeyQ() { return Feed{Feed::KeyQ, PenChange::Move, 0, 0, 0}; }

// "step:message x y", what the program took and at which step.
std::string Seen(UINT message, LPARAM lParam, int step)
{
    const char* name = message == WM_LBUTTONDOWN ? "down"
                     : message == WM_LBUTTONUP   ? "up"
                     : message == WM_MOUSEMOVE   ? "move"
                     : message == WM_KEYDOWN     ? "key"
                                                 : "other";
    // x is in the low 16 bits and y in the next 16: 230,5 is packed as 5 x 65536 + 230 = 327910.
    // Cutting to 32 bits first keeps the upper half of a wider LPARAM out of y.
    const auto bits = static_cast<std::uint32_t>(lParam);
    // A key's lParam holds no point, so only the step and the name are given.
    if (message == WM_KEYDOWN) return std::to_string(step) + ":" + name;
    return std::to_string(step) + ":" + name + " " + std::to_string(bits & 0xFFFF) + " " + std::to_string(bits >> 16);
}

struct TakenRecorder final : platform::DeviceBackend {
    std::vector<std::string> taken;
    // Taken when the recorder is built, so each case counts its steps from 0.
    std::uint64_t firstStep = platform::StepsEnded();  // the counter runs on over the tests
    void InputTaken(const MSG& m, platform::KeyModifiers) override
    {
        // The tables list key presses only, so the release that goes with one is left out here, as
        // it is from the window's list below.
        if (m.message == WM_KEYUP) return;
        taken.push_back(Seen(m.message, m.lParam, static_cast<int>(platform::StepsEnded() - firstStep)));
    }
};

class PenPath : public PlatformTest {};

TEST_F(PenPath, EachTapReachesOneStepAndScriptsGoAsWritten)
{
    // At zoom 2 with a border of 10, view point 14,17 is pixel 2,3, and 9,40 lies off the display
    // at x = -1. While the pen is down, -100,9999 is clamped to 0,319 and 99999,-5 to 239,0.
    const PenView zoom2{10, 10, 2};
    struct Case {
        const char* name;
        // Each inner list is queued, the queue is drained, and then the step ends. Empty passes
        // give a held release a later step to come out in: down and up in pass 0 are seen as
        // "0:down" and "1:up".
        std::vector<std::vector<Feed>> passes;  // what each pass of the loop is given
        // Left empty, it maps view points to pixels one to one.
        PenView view;
        std::vector<std::string> seen;
    };
    const Case cases[] = {
        {"a tap of no length: the release waits for the step after the press",
         {{PenAt(PenChange::Down, 230, 5), PenAt(PenChange::Up, 230, 5)}, {}, {}},
         {},
         {"0:down 230 5", "1:up 230 5"}},
        {"a tap held over a step is not held longer",
         {{PenAt(PenChange::Down, 3, 4)}, {PenAt(PenChange::Up, 3, 4)}, {}},
         {},
         {"0:down 3 4", "1:up 3 4"}},
        {"input after a held release keeps its place behind it",
         {{PenAt(PenChange::Down, 1, 1), PenAt(PenChange::Up, 1, 1), KeyQ()}, {}},
         {},
         {"0:down 1 1", "1:up 1 1", "1:key"}},
        {"a press on the border is no pen, nor is its release",
         {{PenAt(PenChange::Down, 9, 40), PenAt(PenChange::Move, 20, 40), PenAt(PenChange::Up, 20, 40)}, {}},
         zoom2,
         {}},
        {"moves while up are dropped; moves while down are mapped and clamped to the edge",
         {{PenAt(PenChange::Move, 50, 50), PenAt(PenChange::Down, 14, 17), PenAt(PenChange::Move, -100, 9999)},
          {PenAt(PenChange::Up, 99999, -5)},
          {}},
         zoom2,
         {"0:down 2 3", "0:move 0 319", "1:up 239 0"}},
        {"a second press while down is a move",
         {{PenAt(PenChange::Down, 1, 1)}, {PenAt(PenChange::Down, 2, 2), PenAt(PenChange::Up, 2, 2)}, {}},
         {},
         {"0:down 1 1", "1:move 2 2", "1:up 2 2"}},
        {"a script's down and up in one pass stay in one step, clamped",
         {{ScriptAt(WM_LBUTTONDOWN, 500, 5), ScriptAt(WM_LBUTTONUP, 500, 5)}, {}},
         {},
         {"0:down 239 5", "0:up 239 5"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        platform::ResetWindowSystem();
        TakenRecorder device;
        platform::SetDeviceBackend(&device);
        RegisterTestClass();
        ASSERT_NE(CreateTestWindow(), nullptr);
        ASSERT_NE(GXOpenDisplay(nullptr, GX_FULLSCREEN), 0);
        MSG m{};
        // These messages are dropped without being dispatched, and both lists are cleared after
        // it, so what the window's creation caused cannot show up in a case.
        while (PeekMessageW(&m, nullptr, 0, 0, PM_REMOVE)) {}  // the window's own start
        device.taken.clear();
        gSeen.clear();
        gStep = 0;
        for (const auto& pass : c.passes) {
            for (const Feed& f : pass) {
                if (f.kind == Feed::Pen) platform::PenInput(f.change, f.x, f.y, c.view);
                // A script's point is already in display pixels, so no view is passed; it is still
                // clamped, 500 becoming 239.
                if (f.kind == Feed::ScriptPen) platform::QueueScriptPen(f.scriptMessage, f.x, f.y);
                if (f.kind == Feed::KeyQ) platform::QueueKeyPress('Q', 0);
            }
            while (PeekMessageW(&m, nullptr, 0, 0, PM_REMOVE)) DispatchMessageW(&m);
            // The pass is over; the frame loop's step ends with GXEndDraw.
            GXEndDraw();
            // Moves together with the step count that GXEndDraw advances, so the window's list and
            // the device's list carry the same step numbers.
            ++gStep;
        }
        std::vector<std::string> seen;
        // gSeen holds what reached the window by dispatch, so everything but the pen and key-down
        // messages is filtered out before comparing.
        for (const auto& s : gSeen)
            if (s.message == WM_LBUTTONDOWN || s.message == WM_LBUTTONUP || s.message == WM_MOUSEMOVE ||
                s.message == WM_KEYDOWN)
                seen.push_back(Seen(s.message, s.lParam, s.step));
        EXPECT_EQ(seen, c.seen);
        EXPECT_EQ(device.taken, c.seen) << "the device is told what the program took, when it took it";
        // The recorder dies at the end of this round, so the backend must not keep pointing to it.
        platform::SetDeviceBackend(nullptr);
    }
}

TEST_F(PenPath, AQueueStoppedAtAHeldReleaseCountsAsEmpty)
{
    RegisterTestClass();
    ASSERT_NE(CreateTestWindow(), nullptr);
    MSG m{};
    // Emptied first, so that the answers below depend on the pen's two messages alone.
    while (PeekMessageW(&m, nullptr, 0, 0, PM_REMOVE)) {}
    platform::PenInput(PenChange::Down, 1, 1);
    platform::PenInput(PenChange::Up, 1, 1);
    EXPECT_FALSE(platform::IsMessageQueueEmpty());
    ASSERT_TRUE(PeekMessageW(&m, nullptr, 0, 0, PM_REMOVE));
    EXPECT_EQ(m.message, WM_LBUTTONDOWN);
    // The release is still queued but cannot be taken before the step ends. Were it counted, a
    // device that waits only on an empty queue would keep spinning.
    EXPECT_TRUE(platform::IsMessageQueueEmpty()) << "a device with nothing else to do may wait for the step";
    EXPECT_FALSE(PeekMessageW(&m, nullptr, 0, 0, PM_REMOVE));
    // Ends the step that has seen the press, and this alone makes the release available; no new
    // input arrives in between.
    GXEndDraw();
    EXPECT_FALSE(platform::IsMessageQueueEmpty());
    ASSERT_TRUE(PeekMessageW(&m, nullptr, 0, 0, PM_REMOVE));
    EXPECT_EQ(m.message, WM_LBUTTONUP);
}

TEST_F(PenPath, TheWindowGoingLiftsThePen)
{
    RegisterTestClass();
    HWND window = CreateTestWindow();
    ASSERT_NE(window, nullptr);
    // Left without a release on purpose: the window is destroyed while the pen is down.
    platform::PenInput(PenChange::Down, 1, 1);
    DestroyWindow(window);
    ASSERT_NE(CreateTestWindow(), nullptr);
    MSG m{};
    while (PeekMessageW(&m, nullptr, 0, 0, PM_REMOVE)) {}
    // Cleared after the second window's start-up messages are drained, so only the move and the
    // release that follow could fill it.
    gSeen.clear();
    platform::PenInput(PenChange::Move, 2, 2);
    platform::PenInput(PenChange::Up, 2, 2);
    while (PeekMessageW(&m, nullptr, 0, 0, PM_REMOVE)) DispatchMessageW(&m);
    // Had the pen stayed down across the two windows, a move and a release at 2,2 would be listed
    // here.
    EXPECT_TRUE(MessagesSeen().empty()) << "a move or release of a pen pressed in another window is none";
}

}  // namespace
