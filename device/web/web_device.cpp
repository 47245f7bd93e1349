#include "device/web/web_device.h"

#include "device/capture_request.h"
#include "device/script_player.h"
#include "device/web/web_page.h"
#include "platform/device_backend.h"
#include "platform/rgb565.h"
#include "platform/wide_text.h"

#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace nubilo::device::web {
namespace {

using namespace nubilo::platform;
using device::DeviceSettings;

// performance.now() in nanoseconds.
class PageClock final : public CounterSource {
public:
    std::int64_t Read() override { return static_cast<std::int64_t>(NowMilliseconds() * 1e6); }
    std::int64_t Frequency() override { return 1'000'000'000; }
};

// RGB565 rows as opaque RGBA words (red in the low byte), widened as every picture is.
void ToRgba(const std::uint8_t* rows, int pitch, int width, int height, std::uint32_t* rgba)
{
    using platform::Widen5;
    using platform::Widen6;
    for (int y = 0; y < height; ++y) {
        const auto* row = reinterpret_cast<const std::uint16_t*>(rows + static_cast<std::ptrdiff_t>(y) * pitch);
        std::uint32_t* out = rgba + static_cast<std::size_t>(y) * static_cast<std::size_t>(width);
        for (int x = 0; x < width; ++x) {
            const std::uint32_t v = row[x];
            out[x] = Widen5(v >> 11) | (Widen6((v >> 5) & 0x3F) << 8) | (Widen5(v & 0x1F) << 16) | 0xFF000000u;
        }
    }
}

class WebDevice final : public DeviceBackend {
public:
    explicit WebDevice(const DeviceSettings& settings)
        : mZoom(settings.zoom), mRealClock(settings.clock == device::ClockKind::Real)
    {
        // A script drives the run alone, as on the headless device: the page's own input would
        // make the run differ from one machine to the next.
        if (!settings.inputPath.empty() || !settings.script.empty()) mScript.emplace(settings.script);
    }

    // The page lists the run's outputs once the device lets go (after the screenshot).
    ~WebDevice() override { PublishOutputs(false); }
    WebDevice(const WebDevice&) = delete;
    WebDevice& operator=(const WebDevice&) = delete;

    CounterSource* RealClock() override { return &mClock; }

    void BeginPass() override
    {
        if (mScript) {
            mScript->BeginPass();
        } else {
            TakeInput();
        }
        // With nothing to do, the page gets its event loop back; on the real clock until the next
        // animation frame, so an idle tab does not spin. On the virtual clock every pass has a
        // step to run, and the page only needs a turn to show it.
        if (IsMessageQueueEmpty()) YieldToPage(mRealClock);
    }

    void WindowCreated(std::u16string_view, bool) override
    {
        const GXDisplayProperties& props = DisplayProperties();
        mWidth = static_cast<int>(props.cxWidth);
        mHeight = static_cast<int>(props.cyHeight);
        // RGBA for the 2D canvas is widened here, where the loop vectorises.
        mRgba.assign(SetUpCanvas(mWidth, mHeight, mZoom) ? static_cast<std::size_t>(mWidth) * static_cast<std::size_t>(mHeight) : 0, 0);
        mWindowOpen = true;
        Present();
    }

    void WindowDestroyed() override
    {
        mWindowOpen = false;
    }

    void FramePresented(const std::uint8_t* pixels, int pitch, int, int) override
    {
        mFrame = pixels;
        mFramePitch = pitch;
        if (mWindowOpen) Present();
    }

    int ShowMessageBox(HWND owner, std::u16string_view text, std::u16string_view caption) override
    {
        // The line every device writes; under a script that is all, as the box is OK by itself.
        const int answer = DeviceBackend::ShowMessageBox(owner, text, caption);
        if (!mScript) ShowDialog(Utf16ToUtf8(caption), Utf16ToUtf8(text));
        return answer;
    }

private:
    void Present()
    {
        // Before the first frame, or on a display that is not shown, the canvas stays black.
        if (mFrame == nullptr) return;
        if (mRgba.empty()) {
            // WebGL uploads the RGB565 rows as they are.
            ShowFrame(mFrame, mWidth, mHeight, mFramePitch, StepsEnded());
            return;
        }
        ToRgba(mFrame, mFramePitch, mWidth, mHeight, mRgba.data());
        ShowFrame(reinterpret_cast<const std::uint8_t*>(mRgba.data()), mWidth, mHeight, mWidth * 4, StepsEnded());
    }

    void TakeInput()
    {
        PageEvent event;
        while (TakePageEvent(event)) Handle(event);
    }

    void Handle(const PageEvent& e)
    {
        switch (e.kind) {
        case PageEventKind::PenDown:
            PenInput(PenChange::Down, e.a, e.b);
            break;
        case PageEventKind::PenMove:
            PenInput(PenChange::Move, e.a, e.b);
            break;
        case PageEventKind::PenUp:
            PenInput(PenChange::Up, e.a, e.b);
            break;
        case PageEventKind::KeyDown:
        case PageEventKind::KeyUp: {
            const auto key = static_cast<WORD>(e.a);
            const auto modifiers = static_cast<KeyModifiers>(e.b);
            if (e.kind == PageEventKind::KeyDown)
                QueueKeyDown(key, modifiers, e.c != 0);
            else
                QueueKeyUp(key, modifiers);
            break;
        }
        case PageEventKind::Activate:
            if ((e.a != 0) == mActive) break;
            mActive = e.a != 0;
            QueueActivation(mActive);
            break;
        case PageEventKind::Capture:
            // The capture belongs to the device, not to the program; it and its PNG become
            // downloads.
            QueueDeviceAction([] {
                device::CaptureWithPng();
                PublishOutputs(true);
            });
            break;
        case PageEventKind::Close: QueueInput(WM_CLOSE, 0, 0); break;
        case PageEventKind::Stop: PostQuitMessage(0); break;
        case PageEventKind::None: break;
        }
    }

    PageClock mClock;
    int mZoom = 0;
    bool mRealClock = true;
    std::optional<device::ScriptPlayer> mScript;
    bool mWindowOpen = false;
    int mWidth = 0;
    int mHeight = 0;
    std::vector<std::uint32_t> mRgba;      // the frame as RGBA words, for the 2D canvas only
    const std::uint8_t* mFrame = nullptr;  // the last frame handed over, which stays where it is
    int mFramePitch = 0;
    bool mActive = true;
};

std::unique_ptr<DeviceBackend> Open(const DeviceSettings& settings, std::string&)
{
    return std::make_unique<WebDevice>(settings);
}

}  // namespace

const device::DeviceKind kWebDevice{"web", nullptr, &Open, device::ClockKind::Real, nullptr, false};

}  // namespace nubilo::device::web
