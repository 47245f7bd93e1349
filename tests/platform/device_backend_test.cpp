// The device contract: the input it queues reaches the window as the messages a program expects,
// and a finished frame reaches the device.
#include "platform/display_device.h"
#include "platform/resources.h"

#include "tests/support/platform_fixture.h"

#include <vector>

namespace {

using namespace nubilo::test;
namespace platform = nubilo::platform;

// The tests share one global device, so each installs its backend before the calls it observes and
// removes it before that local object goes out of scope.
class DeviceContract : public PlatformTest {};

// Holds just the fields the helpers determine; window, time and cursor position are left out so
// that whole queues can be compared with ==.
struct Queued {
    UINT message;
    WPARAM wParam;
    LPARAM lParam;
    bool operator==(const Queued&) const = default;
};

// Empties the calling thread's queue in order, for any of its windows. It serves both to discard
// messages and to collect them.
std::vector<Queued> TakeAll()
{
    std::vector<Queued> out;
    MSG m{};
    while (PeekMessageW(&m, nullptr, 0, 0, PM_REMOVE)) out.push_back({m.message, m.wParam, m.lParam});
    return out;
}

TEST_F(DeviceContract, InputHelpersQueueTheMessagePairsAndKeyBits)
{
    RegisterTestClass();
    ASSERT_NE(CreateTestWindow(), nullptr);
    // Drops whatever registering and creating the window queued, so that the list below holds only
    // the helpers' messages.
    TakeAll();
    platform::QueueActivation(false);
    platform::QueueActivation(true);
    platform::QueueKeyPress('Q', FCONTROL);
    platform::QueueKeyDown(VK_F1, 0, true);
    platform::QueueKeyUp(VK_F1, 0);
    // In a key message's lParam the low word is the repeat count, bit 30 says the key was already
    // down, and bit 31 marks a release. A first press is therefore 1, the repeated VK_F1 press
    // 0x40000001 and each release 0xC0000001. FCONTROL adds neither a message nor a bit.
    // Activation puts WM_ACTIVATE before the focus message.
    const std::vector<Queued> expected = {
        {WM_ACTIVATE, WA_INACTIVE, 0},
        {WM_KILLFOCUS, 0, 0},
        {WM_ACTIVATE, WA_ACTIVE, 0},
        {WM_SETFOCUS, 0, 0},
        {WM_KEYDOWN, 'Q', 1},
        {WM_KEYUP, 'Q', static_cast<LPARAM>(0xC0000001u)},
        {WM_KEYDOWN, VK_F1, 0x40000001},
        {WM_KEYUP, VK_F1, static_cast<LPARAM>(0xC0000001u)},
    };
    EXPECT_EQ(TakeAll(), expected);
}

// Records the latest frame's arguments and counts the calls. It keeps the pixel pointer without
// copying, so tests may compare the address but should not read through it once the display is
// closed.
struct FrameCounter final : platform::DeviceBackend {
    int frames = 0;
    const std::uint8_t* pixels = nullptr;
    int pitch = 0;
    int width = 0;
    int height = 0;
    void FramePresented(const std::uint8_t* p, int rowPitch, int w, int h) override
    {
        ++frames;
        pixels = p;
        pitch = rowPitch;
        width = w;
        height = h;
    }
};

TEST_F(DeviceContract, EachFinishedFrameIsPresentedOnce)
{
    // Width 4, height 2, 2 bytes from pixel to pixel and 8 from row to row, at 16 bits per pixel.
    platform::ConfigureDisplay({4, 2, 2, 8, 16, kfDirect | kfDirect565});
    FrameCounter device;
    platform::SetDeviceBackend(&device);
    ASSERT_NE(GXOpenDisplay(nullptr, GX_FULLSCREEN), 0);
    for (int i = 0; i < 3; ++i) {
        ASSERT_NE(GXBeginDraw(), nullptr);
        GXEndDraw();
    }
    GXEndDraw();  // without a GXBeginDraw: no frame
    // A refused GXBeginDraw opens no frame, so the GXEndDraw after it must present nothing. Of the
    // five GXEndDraw calls in this test, three count.
    platform::SetBeginDrawRefused(true);
    EXPECT_EQ(GXBeginDraw(), nullptr);
    GXEndDraw();
    platform::SetBeginDrawRefused(false);
    GXCloseDisplay();
    platform::SetDeviceBackend(nullptr);
    EXPECT_EQ(device.frames, 3);
    // An exact count, so it relies on the platform's counter standing at zero when the test
    // starts.
    EXPECT_EQ(platform::PresentedFrameCount(), 3u);
    EXPECT_EQ(device.pixels, platform::FrameBufferBytes().data());
    EXPECT_EQ(device.pitch, 8);
    EXPECT_EQ(device.width, 4);
    EXPECT_EQ(device.height, 2);
}

// Handed over only where a device can show it: RGB565 pixels side by side, rows forwards.
TEST_F(DeviceContract, FramesOfDisplaysNoDeviceShowsComeWithoutPixels)
{
    constexpr std::uint32_t k565 = kfDirect | kfDirect565;
    struct Case {
        GXDisplayProperties display;
        bool shown;
    };
    // A row pitch of 12 for 8 bytes of pixels is still shown, because the device is told the
    // pitch; IsDisplaySupported is stricter and refuses such gaps. In the last case neighbouring
    // pixels lie 4 bytes apart and rows run backwards by 2, which a single positive row pitch
    // cannot describe.
    const Case cases[] = {
        {{4, 2, 2, 8, 16, k565}, true},
        {{4, 2, 2, 12, 16, k565}, true},  // gaps between rows
        {{4, 2, 2, 8, 16, kfDirect | kfDirect555}, false},
        {{4, 2, 3, 12, 24, kfDirect | kfDirect888}, false},
        {{4, 2, 4, -2, 16, k565 | kfLandscape}, false},
    };
    for (const Case& c : cases) {
        platform::ConfigureDisplay(c.display);
        EXPECT_EQ(platform::IsShowableDisplay(c.display), c.shown) << c.display.cbyPitch;
        // A new counter for each display, so the count of 1 belongs to this round alone.
        FrameCounter device;
        platform::SetDeviceBackend(&device);
        ASSERT_NE(GXOpenDisplay(nullptr, GX_FULLSCREEN), 0);
        ASSERT_NE(GXBeginDraw(), nullptr);
        GXEndDraw();
        GXCloseDisplay();
        platform::SetDeviceBackend(nullptr);
        // A frame that cannot be shown is still reported, with a null pixel pointer, so a backend
        // has to test the pointer before reading.
        EXPECT_EQ(device.frames, 1);
        EXPECT_EQ(device.pixels != nullptr, c.shown) << c.display.cbyPitch;
    }
}

// Copies everything it is given, so the test can compare after the window exists without depending
// on how long the views and pixel pointers stay valid.
struct WindowWatcher final : platform::DeviceBackend {
    std::u16string title;
    bool visible = false;
    std::vector<std::vector<std::uint32_t>> pictures;  // width, height, then the pixels
    void WindowCreated(std::u16string_view t, bool v) override
    {
        title = std::u16string(t);
        visible = v;
    }
    void WindowIcon(std::span<const platform::IconPicture> given) override
    {
        for (const platform::IconPicture& p : given) {
            // Size and pixels go into one flat vector, so a single comparison covers both: a 1 x 1
            // picture becomes {1, 1, pixel}.
            std::vector<std::uint32_t> picture{static_cast<std::uint32_t>(p.width), static_cast<std::uint32_t>(p.height)};
            picture.insert(picture.end(), p.pixels, p.pixels + p.width * p.height);
            pictures.push_back(picture);
        }
    }
};

// The class's icon reaches the device as pictures of every size, opaque 0xAARRGGBB; an index
// past the palette is black.
TEST_F(DeviceContract, TheWindowComesWithItsTitleAndItsIconInEverySize)
{
    static constexpr std::uint8_t kBig[4] = {0, 1, 2, 1};
    // Index 1 selects 0xFF8000, which arrives as 0xFFFF8000 once the opaque alpha is added. In
    // kBig, index 2 lies just past the two palette entries and arrives as 0xFF000000.
    static constexpr std::uint8_t kSmall[1] = {1};
    static constexpr std::uint32_t kPalette[2] = {0x123456, 0xFF8000};
    static constexpr platform::IconImage kImages[] = {{2, 2, 2, kBig, kPalette}, {1, 1, 2, kSmall, kPalette}};
    static constexpr platform::IconResource kIcons[] = {{7, kImages, 2}};
    static constexpr platform::ResourceTable kTable = {nullptr, 0, nullptr, 0, kIcons, 1, nullptr, 0};
    // The table must be registered before LoadIconW looks up icon 7, and the backend set before
    // the window is created, since that is when title and icon are reported.
    platform::RegisterResources(&kTable);
    WindowWatcher device;
    platform::SetDeviceBackend(&device);
    WNDCLASSW c{};
    c.lpfnWndProc = RecordingProc;
    c.lpszClassName = kClassName;
    c.hIcon = LoadIconW(GetModuleHandleW(nullptr), MAKEINTRESOURCEW(7));
    ASSERT_NE(c.hIcon, nullptr);
    ASSERT_NE(RegisterClassW(&c), 0);
    ASSERT_NE(CreateTestWindow(), nullptr);
    platform::SetDeviceBackend(nullptr);
    platform::RegisterResources(nullptr);

    EXPECT_EQ(device.title, kTitle);
    EXPECT_TRUE(device.visible);
    const std::vector<std::vector<std::uint32_t>> expected = {
        {2, 2, 0xFF123456u, 0xFFFF8000u, 0xFF000000u, 0xFFFF8000u},
        {1, 1, 0xFFFF8000u},
    };
    EXPECT_EQ(device.pictures, expected);
}

}  // namespace
