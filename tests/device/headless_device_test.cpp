// The headless device under a small frame loop that passes as the program's does: every
// waiting message, then at most one step when the counter says one is due.
#include "device/capture_request.h"
#include "device/virtual_clock.h"
#include "platform/counter.h"
#include "platform/display_device.h"
#include "platform/gx.h"

#include "tests/device/device_fixture.h"
#include "tests/support/png_reader.h"

#include <cstring>

namespace {

using namespace nubilo::test;
using nubilo::device::ClockKind;
using nubilo::device::DeviceSettings;
using nubilo::device::ParseInputScript;
using nubilo::device::ScriptCommand;
using nubilo::device::ScriptParseError;

// Checks that scripted input, screenshots and captures reach a program at exact step numbers on
// the headless device. FrameLoop plays the program: a pass drains the message queue, reads the
// counter and runs at most one step, which raises the shared gStep and draws it into the first
// pixel. The tests attach a script and open a window before the loop starts, then compare the
// steps noted in gSeen, or a pixel read back from a PNG, with the script's waits. The last two
// tests check the virtual clock's arithmetic alone.
constexpr float kStep = 0.033203125f;

class FrameLoop {
public:
    // The counter source must be in place before this runs, since the frequency and the first
    // reading are taken here and kept.
    FrameLoop()
    {
        LARGE_INTEGER v{};
        QueryPerformanceFrequency(&v);
        mFrequency = v.QuadPart;
        QueryPerformanceCounter(&v);
        mPrevious = v.QuadPart;
    }

    // Runs passes until the quit message; each step writes its number into pixel (0, 0).
    void Run(int maxPasses = 100000)
    {
        // The limit ends a run whose script brings no quit message, so the test fails on Quit()
        // instead of hanging.
        for (int pass = 0; pass < maxPasses && !mQuit; ++pass) Pass();
    }

    void Pass()
    {
        MSG m{};
        // Messages go first, so input due after step n is handled while gStep is still n, before
        // step n + 1 draws.
        while (PeekMessageW(&m, nullptr, 0, 0, PM_REMOVE)) {
            if (m.message == WM_QUIT) {
                mQuit = true;
                // Leaving before the counter is read means the pass that brings the quit runs no
                // step: a close at step 7 ends with gStep at 7.
                return;
            }
            TranslateMessage(&m);
            DispatchMessageW(&m);
        }
        LARGE_INTEGER now{};
        QueryPerformanceCounter(&now);
        const float elapsed = static_cast<float>(now.QuadPart - mPrevious) / static_cast<float>(mFrequency);
        mPrevious = now.QuadPart;
        mAccumulator = elapsed + mAccumulator;
        // Strictly greater, so exactly kStep of time is not yet due; the virtual clock's extra
        // tick per reading carries it over. What is left after a step stays for the next pass.
        if (!(mAccumulator > kStep)) return;
        mAccumulator = mAccumulator - kStep;
        ++gStep;
        if (auto* frame = static_cast<std::uint8_t*>(GXBeginDraw())) {
            const auto value = static_cast<std::uint16_t>(gStep);
            std::memcpy(frame, &value, sizeof value);
        }
        // Called even when no frame was given: it marks the end of a step, which is what a
        // script's wait counts.
        GXEndDraw();
    }

    bool Quit() const { return mQuit; }

private:
    std::int64_t mFrequency = 1;
    std::int64_t mPrevious = 0;
    float mAccumulator = 0.0f;
    bool mQuit = false;
};

// Start must come before a FrameLoop is built, because it chooses the clock the loop reads. Its
// ASSERT lines return from Start alone, so the test body goes on after a failure there.
class HeadlessDevice : public DeviceTest {
protected:
    // Starts the headless device on a script and opens a window on it, as a program does.
    void Start(const char* script, GXDisplayProperties display = {240, 320, 2, 480, 16, kfDirect | kfDirect565})
    {
        DeviceSettings settings;
        settings.display = display;
        settings.clock = ClockKind::Virtual;
        ScriptParseError error;
        ASSERT_TRUE(ParseInputScript(script, settings.script, error)) << error.message;
        settings.inputPath = "test script";
        std::string startError;
        ASSERT_TRUE(nubilo::device::AttachDevice(settings, startError)) << startError;
        RegisterTestClass();
        ASSERT_NE(CreateTestWindow(), nullptr);
        ASSERT_NE(GXOpenDisplay(nullptr, GX_FULLSCREEN), 0);
        // Messages from creating the window and opening the display are dropped, so the lists hold
        // what came afterwards.
        gSeen.clear();
    }

    // The step before which each message of these kinds arrived.
    static std::vector<std::pair<UINT, int>> Arrivals(std::initializer_list<UINT> kinds)
    {
        // Arrival order is kept, so comparing the list also checks the order between kinds. A kind
        // named twice would list its messages twice.
        std::vector<std::pair<UINT, int>> out;
        for (const auto& s : gSeen)
            for (const UINT k : kinds)
                if (s.message == k) out.emplace_back(s.message, s.step);
        return out;
    }
};

// Gives 0xFFFF when the PNG cannot be read, far from the step counts expected here. Step 100 is
// 0x0064, green 3 and blue 4, widened to 12 and 32 in the file; the shifts give 3 << 5 | 4 = 100
// again.
std::uint16_t FirstPixelOfPng(const std::string& path)
{
    RgbImage image;
    if (!ReadPng(path, image)) return 0xFFFF;
    const unsigned char* rgb = image.At(0, 0);
    // Back from 8 bits to the RGB565 word the loop wrote.
    return static_cast<std::uint16_t>(((rgb[0] >> 3) << 11) | ((rgb[1] >> 2) << 5) | (rgb[2] >> 3));
}

struct PassCase {
    const char* label;
    const char* script;
    std::vector<std::pair<UINT, int>> arrivals;  // pen and close messages, with the steps before them
    int steps;                                   // steps run when the loop ends
};

// A real clock's passes come faster than steps: here a step is due every fourth or fifth pass.
class QuarterStepClock final : public nubilo::platform::CounterSource {
public:
    // Four readings add 136'004 ticks, just past the 136'000 of one step, so the passes between
    // steps find nothing due.
    std::int64_t Read() override { return mNow += 34'001; }
    std::int64_t Frequency() override { return nubilo::device::VirtualClock::kFrequency; }

private:
    std::int64_t mNow = 0;
};

TEST_F(HeadlessDevice, LinesComeUpInThePassAfterTheirWait)
{
    // After a last line of input the close comes a step later, hence 100 then 101; after a last
    // wait it comes as soon as the wait is over, hence 7 and 7. The wait behind a close line adds
    // no steps.
    const PassCase cases[] = {
        {"wait then down", "wait 100\ndown 5 5\n", {{WM_LBUTTONDOWN, 100}, {WM_CLOSE, 101}}, 101},
        {"lines before any wait", "down 1 1\nmove 2 2\nwait 2\nup 2 2\n",
         {{WM_LBUTTONDOWN, 0}, {WM_MOUSEMOVE, 0}, {WM_LBUTTONUP, 2}, {WM_CLOSE, 3}}, 3},
        {"wait 0 takes no pass", "wait 0\ndown 1 1\n", {{WM_LBUTTONDOWN, 0}, {WM_CLOSE, 1}}, 1},
        {"waits add up", "wait 1\nwait 1\ndown 1 1\nwait 3\nup 1 1\n",
         {{WM_LBUTTONDOWN, 2}, {WM_LBUTTONUP, 5}, {WM_CLOSE, 6}}, 6},
        {"script ends on a wait", "wait 7\n", {{WM_CLOSE, 7}}, 7},
        {"empty script closes at once", "# nothing\n", {{WM_CLOSE, 0}}, 0},
        {"close line", "wait 4\nclose\nwait 10\n", {{WM_CLOSE, 4}}, 4},
    };
    // A wait counts steps, so the lines come at the same steps on a clock with idle passes.
    for (const bool idlePasses : {false, true}) {
        for (const auto& c : cases) {
            // Arrivals are compared as absolute step numbers, so the count starts again for each
            // case.
            gStep = 0;
            Start(c.script);
            QuarterStepClock clock;
            // Goes in after Start, which attaches the virtual clock, and before the loop takes its
            // first reading.
            if (idlePasses) nubilo::platform::SetCounterSource(&clock);
            FrameLoop loop;
            loop.Run();
            EXPECT_TRUE(loop.Quit()) << c.label;
            EXPECT_EQ(Arrivals({WM_LBUTTONDOWN, WM_MOUSEMOVE, WM_LBUTTONUP, WM_CLOSE}), c.arrivals)
                << c.label << (idlePasses ? ", idle passes" : "");
            EXPECT_EQ(gStep, c.steps) << c.label << (idlePasses ? ", idle passes" : "");
            nubilo::device::DetachDevice();
        }
    }
}

TEST_F(HeadlessDevice, ScreenshotAfterWaitHoldsThatStepsFrame)
{
    ScratchDir dir;
    const std::string early = dir / "early.png";
    const std::string late = dir / "late.png";
    // The first screenshot stands before any wait and is taken ahead of step 1; the second is
    // taken after step 100 and ahead of step 101.
    const std::string script = "screenshot " + early + "\nwait 100\nscreenshot " + late + "\ndown 5 5\n";
    Start(script.c_str());
    FrameLoop loop;
    loop.Run();
    EXPECT_EQ(FirstPixelOfPng(early), 0) << "nothing drawn before the first step";
    EXPECT_EQ(FirstPixelOfPng(late), 100);
    EXPECT_EQ(Arrivals({WM_LBUTTONDOWN}), (std::vector<std::pair<UINT, int>>{{WM_LBUTTONDOWN, 100}}));
}

TEST_F(HeadlessDevice, StopWritesTheLastFrame)
{
    ScratchDir dir;
    DeviceSettings settings;
    ScriptParseError error;
    ASSERT_TRUE(ParseInputScript("wait 42\n", settings.script, error));
    settings.inputPath = "test script";
    settings.screenshotPath = dir / "last.png";
    std::string startError;
    ASSERT_TRUE(nubilo::device::AttachDevice(settings, startError)) << startError;
    RegisterTestClass();
    CreateTestWindow();
    GXOpenDisplay(nullptr, GX_FULLSCREEN);
    FrameLoop loop;
    loop.Run();
    // Detaching writes the file, so it must come before the read. The script ends on its wait, so
    // no step follows the 42nd.
    nubilo::device::DetachDevice();
    EXPECT_EQ(FirstPixelOfPng(dir / "last.png"), 42);
}

TEST_F(HeadlessDevice, ScreenshotThatCannotBeWrittenIsOneLine)
{
    Start("screenshot /nonexistent-folder/a.png\nwait 1\n");
    FrameLoop loop;
    ::testing::internal::CaptureStderr();
    // Stderr is caught around the loop alone. The exact comparison rules out a second line, and
    // Quit() shows that the script ran on to its end after the failure.
    loop.Run();
    const std::string output = ::testing::internal::GetCapturedStderr();
    EXPECT_EQ(output,
              "nubilo: screenshot: cannot write /nonexistent-folder/a.png: No such file or directory\n");
    EXPECT_TRUE(loop.Quit());
}

TEST_F(HeadlessDevice, PenPositionsAreClampedToTheDisplay)
{
    // On a 240x320 display x stops at 239 and y at 319. Packed into the 16-bit half of lParam
    // without the clamp, 100000 would arrive as 34464.
    Start("down -5 -7\nmove 100000 2\nmove 3 319\nup 240 320\n");
    FrameLoop loop;
    loop.Run();
    std::vector<LPARAM> positions;
    for (const auto& s : gSeen)
        if (s.message == WM_LBUTTONDOWN || s.message == WM_MOUSEMOVE || s.message == WM_LBUTTONUP)
            positions.push_back(s.lParam);
    EXPECT_EQ(positions, (std::vector<LPARAM>{MAKELPARAM(0, 0), MAKELPARAM(239, 2), MAKELPARAM(3, 319),
                                              MAKELPARAM(239, 319)}));
}

TEST_F(HeadlessDevice, ActivationAndKeys)
{
    Start("activate 0\nwait 2\nactivate 1\nkey ctrl+a\n");
    FrameLoop loop;
    loop.Run();
    std::vector<Seen> got;
    for (const auto& s : gSeen)
        if (s.message != WM_CLOSE && s.message != WM_DESTROY) got.push_back(s);
    // Fatal, because the loop below indexes expected, which has six entries. Ctrl brings no
    // message of its own: the key line gives one down and one up of 'A'.
    ASSERT_EQ(got.size(), 6u);
    const std::pair<UINT, WPARAM> expected[] = {{WM_ACTIVATE, WA_INACTIVE}, {WM_KILLFOCUS, 0}, {WM_ACTIVATE, WA_ACTIVE},
                                                {WM_SETFOCUS, 0},           {WM_KEYDOWN, 'A'}, {WM_KEYUP, 'A'}};
    for (std::size_t i = 0; i < got.size(); ++i) {
        EXPECT_EQ(got[i].message, expected[i].first) << i;
        EXPECT_EQ(got[i].wParam, expected[i].second) << i;
        // The first two messages come from the line ahead of the wait, the other four after its
        // two steps.
        EXPECT_EQ(got[i].step, i < 2 ? 0 : 2) << i;
    }
}

std::vector<std::pair<std::string, int>> gCaptures;
// As the program's capture does, it reads the frame buffer between GXBeginDraw and GXEndDraw.
std::string RecordCapture(const char* path)
{
    gCaptures.emplace_back(path != nullptr ? path : "(default)", gStep);
    GXBeginDraw();
    GXEndDraw();
    return path != nullptr ? path : "";
}

TEST_F(HeadlessDevice, CaptureLineRaisesTheRequestInItsPass)
{
    gCaptures.clear();
    nubilo::device::SetCaptureRequestHandler(RecordCapture);
    gStep = 0;
    Start("wait 3\ncapture shot.tga\nwait 2\ndown 1 1\n");
    FrameLoop loop;
    loop.Run();
    // The handler is set outside the fixture and would otherwise stay in place for later tests.
    nubilo::device::SetCaptureRequestHandler(nullptr);
    EXPECT_EQ(gCaptures, (std::vector<std::pair<std::string, int>>{{"shot.tga", 3}}));
    // The capture's own drawing is no step: the wait after it still counts two.
    EXPECT_EQ(Arrivals({WM_LBUTTONDOWN}), (std::vector<std::pair<UINT, int>>{{WM_LBUTTONDOWN, 5}}));
}

TEST_F(HeadlessDevice, DemoDrawsStrokesThenTapsTheExitButton)
{
    DeviceSettings settings;  // no script: the demo
    std::string error;
    ASSERT_TRUE(nubilo::device::AttachDevice(settings, error)) << error;
    RegisterTestClass();
    CreateTestWindow();
    GXOpenDisplay(nullptr, GX_FULLSCREEN);
    gSeen.clear();
    FrameLoop loop;
    // The tap does not end this loop (there is no exit button here): the demo's end does.
    loop.Run();
    int strokes = 0;
    LPARAM lastDown = 0;
    for (const auto& s : gSeen)
        if (s.message == WM_LBUTTONDOWN) ++strokes, lastDown = s.lParam;
    EXPECT_GE(strokes, 3);
    // The last pen-down must lie in the top right corner: x from 225, y up to 15.
    EXPECT_GT(LOWORD(lastDown), 240 - 16);
    EXPECT_LT(HIWORD(lastDown), 16);
    EXPECT_GT(gStep, 150);
    EXPECT_LT(gStep, 600);
}

TEST_F(HeadlessDevice, DestroyedWindowDropsItsWaitingInput)
{
    // With no wait between the lines, the pen input is due in the same pass as the close that
    // destroys the window.
    Start("close\ndown 1 1\n");
    FrameLoop loop;
    loop.Run();
    EXPECT_EQ(MessagesSeen(), (std::vector<UINT>{WM_CLOSE, WM_DESTROY}));
}

TEST(VirtualClock, EveryPassRunsExactlyOneStep)
{
    // The frame loop's arithmetic: a float accumulator, a float step, elapsed as a float
    // quotient of the 64-bit difference and the frequency.
    nubilo::device::VirtualClock clock;
    const float frequency = static_cast<float>(clock.Frequency());
    std::int64_t previous = clock.Read();
    float accumulator = 0.0f;
    int badPass = -1;
    // Twenty million steps are over seven days of virtual time, enough for float rounding to show.
    // The loop stops at the first pass without a step and reports its number.
    for (int pass = 0; pass < 20'000'000 && badPass < 0; ++pass) {
        const std::int64_t now = clock.Read();
        const float elapsed = static_cast<float>(now - previous) / frequency;
        previous = now;
        accumulator = elapsed + accumulator;
        // Taking off one step leaves the extra tick behind, so the accumulator creeps ahead: after
        // 1000 passes by about 1000 ticks, or 0.00024 s.
        if (accumulator > kStep)
            accumulator = accumulator - kStep;
        else
            badPass = pass;
    }
    EXPECT_EQ(badPass, -1);
}

TEST(VirtualClock, FirstReadingIsTheStartThenEachAddsAStepAndATick)
{
    nubilo::device::VirtualClock clock;
    EXPECT_EQ(clock.Read(), 0);
    EXPECT_EQ(clock.Read(), 136'001);
    EXPECT_EQ(clock.Read(), 272'002);
    // kStep is 136/4096 of a second, so the frequency times 136 must divide by 4096 for the step
    // to have no fraction of a tick.
    EXPECT_EQ(clock.Frequency() * 136 % 4096, 0) << "a step is a whole number of ticks";
}

}  // namespace
