// Attaching and detaching a device: the platform calls in the order the contract states, the
// defaults back afterwards, and a failed start that leaves nothing behind.
#include "device/device_lifecycle.h"
#include "device/virtual_clock.h"
#include "platform/counter.h"
#include "platform/display_device.h"
#include "platform/win_api.h"

#include "tests/device/device_fixture.h"

#include <vector>

namespace {

using nubilo::device::AttachDevice;
using nubilo::device::ClockKind;
using nubilo::device::DetachDevice;
using nubilo::device::DeviceKind;
using nubilo::device::DeviceSettings;
namespace platform = nubilo::platform;

// Asks through the platform call, so the answer shows which clock is in force at that moment: the
// host's, the device's or the virtual one.
std::int64_t Frequency()
{
    LARGE_INTEGER f{};
    QueryPerformanceFrequency(&f);
    return f.QuadPart;
}

class ListeningClock final : public platform::CounterSource {
public:
    std::int64_t Read() override { return 0; }
    // A marker value: when QueryPerformanceFrequency returns it, the device's own clock has been
    // put in place.
    std::int64_t Frequency() override { return 1234; }
};

// What the fake device saw when it opened, and what became of it.
struct Seen {
    GXDisplayProperties display{};
    std::int64_t frequencyAtOpen = 0;
    // Starts true, so a check for false passes just when OpenFake ran and found no window.
    bool windowAtOpen = true;
    int passes = 0;
    bool closed = false;
    const char* refusal = nullptr;  // open fails with this reason
    std::uint32_t desktopWidth = 1920;
    std::uint32_t desktopHeight = 1080;
};
// Global because OpenFake and FakeDesktop are plain functions that are handed no test object. It
// also has to outlive the device, whose destructor writes to it.
Seen gSeenByDevice;
ListeningClock gDeviceClock;

class FakeDevice final : public platform::DeviceBackend {
public:
    // Destruction is how the tests see a detach: closed turns true when the backend is deleted.
    ~FakeDevice() override { gSeenByDevice.closed = true; }
    platform::CounterSource* RealClock() override { return &gDeviceClock; }
    void BeginPass() override { ++gSeenByDevice.passes; }
};

// Takes its record before deciding, so what the device saw is kept for a refused open too. A
// refusal is a null result with the reason in error.
std::unique_ptr<platform::DeviceBackend> OpenFake(const DeviceSettings&, std::string& error)
{
    gSeenByDevice.display = platform::DisplayProperties();
    gSeenByDevice.frequencyAtOpen = Frequency();
    gSeenByDevice.windowAtOpen = platform::ProgramWindow() != nullptr;
    if (gSeenByDevice.refusal != nullptr) {
        error = gSeenByDevice.refusal;
        return nullptr;
    }
    return std::make_unique<FakeDevice>();
}

bool FakeDesktop(std::uint32_t& width, std::uint32_t& height, std::string&)
{
    width = gSeenByDevice.desktopWidth;
    height = gSeenByDevice.desktopHeight;
    return true;
}

const DeviceKind kFake{"fake", nullptr, &OpenFake, ClockKind::Virtual, &FakeDesktop, false};

class DeviceLifecycle : public nubilo::test::DeviceTest {
protected:
    void SetUp() override
    {
        DeviceTest::SetUp();
        // Cleared after the base SetUp, which detaches any device still running; in the other
        // order that device's destructor could set closed in the fresh record.
        gSeenByDevice = Seen{};
    }
};

// Empties the message queue the way a program's loop does. With the fake just attached, one call
// amounts to one BeginPass.
void OnePass()
{
    MSG m{};
    while (PeekMessageW(&m, nullptr, 0, 0, PM_REMOVE)) DispatchMessageW(&m);
}

TEST_F(DeviceLifecycle, DisplayAndWindowSystemFirstThenTheDeviceThenItsClockAndInput)
{
    // Read before attaching, while the fixture has made sure that no device runs, so it is the
    // host's own frequency.
    const std::int64_t hostFrequency = Frequency();
    nubilo::test::RegisterTestClass();
    ASSERT_NE(nubilo::test::CreateTestWindow(), nullptr);  // left from an earlier run
    DeviceSettings settings;
    settings.device = &kFake;
    // 64 pixels of 2 bytes make the 128-byte row.
    settings.display = {64, 48, 2, 128, 16, kfDirect | kfDirect565};
    // kFake's own clock kind is Virtual; the choice in settings is what counts, so Real brings in
    // gDeviceClock and its 1234.
    settings.clock = ClockKind::Real;
    std::string error;
    ASSERT_TRUE(AttachDevice(settings, error)) << error;

    // At open: the display configured, the window system reset, the clock not yet the device's.
    EXPECT_EQ(gSeenByDevice.display.cxWidth, 64u);
    EXPECT_EQ(gSeenByDevice.display.cbyPitch, 128);
    EXPECT_FALSE(gSeenByDevice.windowAtOpen);
    EXPECT_EQ(gSeenByDevice.frequencyAtOpen, hostFrequency);
    // Then the device's own real clock and its input.
    EXPECT_EQ(Frequency(), 1234);
    OnePass();
    EXPECT_EQ(gSeenByDevice.passes, 1);

    settings.clock = ClockKind::Virtual;
    // There is no DetachDevice in between. The second device is still running at the next check,
    // so closed can only have been set by the first.
    ASSERT_TRUE(AttachDevice(settings, error)) << error;  // the first is detached
    EXPECT_TRUE(gSeenByDevice.closed);
    EXPECT_EQ(Frequency(), nubilo::device::VirtualClock::kFrequency);
}

TEST_F(DeviceLifecycle, DetachBringsTheDefaultsBack)
{
    const std::int64_t hostFrequency = Frequency();
    DeviceSettings settings;
    settings.device = &kFake;
    settings.display = {64, 48, 2, 128, 16, kfDirect | kfDirect565};
    std::string error;
    ASSERT_TRUE(AttachDevice(settings, error)) << error;
    // This time the window is made after the attach, so it is DetachDevice that has to remove it.
    nubilo::test::RegisterTestClass();
    ASSERT_NE(nubilo::test::CreateTestWindow(), nullptr);
    DetachDevice();

    EXPECT_TRUE(gSeenByDevice.closed);
    EXPECT_EQ(platform::ProgramWindow(), nullptr);
    EXPECT_EQ(Frequency(), hostFrequency);
    EXPECT_EQ(platform::DisplayProperties().cxWidth, platform::kDefaultDisplay.cxWidth);
    EXPECT_EQ(platform::DisplayProperties().cbyPitch, platform::kDefaultDisplay.cbyPitch);
    // Compared with its own earlier value: the detached device must receive no further pass,
    // whatever it counted before.
    const int passes = gSeenByDevice.passes;
    OnePass();
    EXPECT_EQ(gSeenByDevice.passes, passes);
    DetachDevice();  // a second time: nothing
}

TEST_F(DeviceLifecycle, ADeviceThatDoesNotOpenSaysWhichAndLeavesTheDefaults)
{
    struct Case {
        const char* refusal;
        const char* error;
    };
    // The first reason names no setting, so NUBILO_DEVICE=fake is put in front of it. The second
    // already starts with one and passes through unchanged.
    const Case cases[] = {
        {"no such thing here", "NUBILO_DEVICE=fake: no such thing here"},
        {"NUBILO_RECORD=x.txt: cannot write", "NUBILO_RECORD=x.txt: cannot write"},  // names its setting already
    };
    for (const Case& c : cases) {
        gSeenByDevice.refusal = c.refusal;
        DeviceSettings settings;
        settings.device = &kFake;
        settings.display = {64, 48, 2, 128, 16, kfDirect | kfDirect565};
        std::string error;
        EXPECT_FALSE(AttachDevice(settings, error));
        EXPECT_EQ(error, c.error);
        // The 64-pixel display was configured before the open was tried, so a failed start has to
        // put the default back.
        EXPECT_EQ(platform::DisplayProperties().cxWidth, platform::kDefaultDisplay.cxWidth);
        EXPECT_NE(Frequency(), 1234);
    }
}

TEST_F(DeviceLifecycle, ADesktopsSizeDividedByNBecomesTheDisplay)
{
    struct Case {
        std::uint32_t desktopWidth, desktopHeight;
        int divisor;
        std::uint32_t width, height;  // 0: refused with error
        const char* error;
    };
    // The division rounds down: 721 / 3 is 240, and 2 / 3 is 0, which is refused as a side. 9000
    // is refused undivided, being over 8192. The message gives both the desktop's size and the
    // size that came of it, and a divisor of 1 is written as plain desktop.
    const Case cases[] = {
        {1920, 1080, 3, 640, 360, ""},
        {1281, 721, 3, 427, 240, ""},
        {1280, 2, 3, 0, 0, "NUBILO_SCREEN=desktop/3: the desktop is 1280x2 pixels; NUBILO_SCREEN=426x0: each side must be 1 to 8192 pixels"},
        {9000, 100, 1, 0, 0, "NUBILO_SCREEN=desktop: the desktop is 9000x100 pixels; NUBILO_SCREEN=9000x100: each side must be 1 to 8192 pixels"},
    };
    for (const Case& c : cases) {
        gSeenByDevice.desktopWidth = c.desktopWidth;
        gSeenByDevice.desktopHeight = c.desktopHeight;
        DeviceSettings settings;
        settings.device = &kFake;
        settings.desktopDivisor = c.divisor;
        std::string error;
        // A width of 0 in the table stands for a refusal, so it also decides which answer is
        // expected.
        EXPECT_EQ(AttachDevice(settings, error), c.width != 0) << error;
        if (c.width == 0) {
            EXPECT_EQ(error, c.error);
            continue;
        }
        EXPECT_EQ(gSeenByDevice.display.cxWidth, c.width);
        EXPECT_EQ(gSeenByDevice.display.cyHeight, c.height);
        // Two bytes a pixel, with the row packed: 640 pixels give 1280 bytes.
        EXPECT_EQ(gSeenByDevice.display.cbyPitch, static_cast<std::int32_t>(2 * c.width));
        DetachDevice();
    }
}

}  // namespace
