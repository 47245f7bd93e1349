/*
 * Keeps one frame buffer and the flags that decide whether a draw may start. ConfigureDisplay
 * sizes and clears the buffer and leaves the display closed, so GXOpenDisplay must follow before
 * GXBeginDraw gives out an address. GXEndDraw ends that draw and passes the same memory to the
 * current device without copying it. The calls share a single state object and take no lock.
 */
#include "platform/display_device.h"

#include "platform/current_device.h"

#include <cstdlib>
#include <vector>

namespace nubilo::platform {
namespace {

struct DisplayState {
    GXDisplayProperties props = kDefaultDisplay;
    std::vector<std::uint8_t> buffer =
        std::vector<std::uint8_t>(std::size_t{kDefaultDisplay.cyHeight} * kDefaultDisplay.cbyPitch);
    std::size_t originOffset = 0;  // byte offset of pixel (0, 0)
    bool open = false;
    bool suspended = false;
    bool drawing = false;
    // ConfigureDisplay leaves this alone, so a refusal lasts until SetBeginDrawRefused lifts it.
    bool beginRefused = false;
    std::uint64_t presented = 0;
    std::uint64_t ended = 0;      // GXEndDraw calls of the program, drawn or not
    int deviceWork = 0;           // > 0 while device work (a capture) draws
};

DisplayState& State()
{
    static DisplayState state;
    return state;
}

// Widened first, because the most negative 32-bit value has no positive 32-bit counterpart.
std::size_t Magnitude(std::int32_t v) { return static_cast<std::size_t>(std::llabs(static_cast<long long>(v))); }

}  // namespace

void ConfigureDisplay(const GXDisplayProperties& props)
{
    DisplayState& s = State();
    s.props = props;
    const std::size_t w = props.cxWidth;
    const std::size_t h = props.cyHeight;
    const std::size_t stepX = Magnitude(props.cbxPitch);
    const std::size_t stepY = Magnitude(props.cbyPitch);
    // Bits round up to whole bytes. The default display then needs 239 * 2 + 319 * 480 + 2 =
    // 153600 bytes.
    const std::size_t bytesPerPixel = props.cBPP > 0 ? (static_cast<std::size_t>(props.cBPP) + 7) / 8 : 1;
    // Large enough for any pitch sign and for pixels wider than their step.
    const std::size_t size = (w == 0 || h == 0) ? 0 : (w - 1) * stepX + (h - 1) * stepY + bytesPerPixel;
    // This may move the storage, so addresses from earlier draws must not be used afterwards.
    s.buffer.assign(size, 0);
    s.originOffset = 0;
    if (props.cbxPitch < 0 && w > 0) s.originOffset += (w - 1) * stepX;
    // With a pitch of -480 and 320 rows, pixel (0, 0) sits at byte 153120 and lower rows step back
    // towards byte 0.
    if (props.cbyPitch < 0 && h > 0) s.originOffset += (h - 1) * stepY;
    s.open = false;
    s.suspended = false;
    s.drawing = false;
    s.presented = 0;
    s.ended = 0;
}

const GXDisplayProperties& DisplayProperties() { return State().props; }

std::span<const std::uint8_t> FrameBufferBytes() { return State().buffer; }

std::size_t FrameBufferOrigin() { return State().originOffset; }

bool IsDisplayOpen() { return State().open; }
bool IsDisplaySuspended() { return State().suspended; }

void* FrameBufferForNextDraw()
{
    DisplayState& s = State();
    if (!s.open || s.suspended || s.beginRefused || s.buffer.empty()) return nullptr;
    return s.buffer.data() + s.originOffset;
}
std::uint64_t PresentedFrameCount() { return State().presented; }
std::uint64_t StepsEnded() { return State().ended; }

void BeginDeviceWork() { ++State().deviceWork; }
void EndDeviceWork() { --State().deviceWork; }

void SetBeginDrawRefused(bool refused) { State().beginRefused = refused; }

}  // namespace nubilo::platform

using nubilo::platform::CurrentDevice;
using nubilo::platform::State;

GXDisplayProperties GXGetDisplayProperties() { return State().props; }

int GXOpenDisplay(HWND, DWORD)
{
    auto& s = State();
    s.open = true;
    s.suspended = false;
    return 1;
}

int GXCloseDisplay()
{
    auto& s = State();
    const bool wasOpen = s.open;
    s.open = false;
    // Abandons a draw in progress: the GXEndDraw that follows returns 0 and presents nothing.
    s.drawing = false;
    return wasOpen ? 1 : 0;
}

void* GXBeginDraw()
{
    void* frame = nubilo::platform::FrameBufferForNextDraw();
    if (frame != nullptr) State().drawing = true;
    return frame;
}

int GXEndDraw()
{
    auto& s = State();
    // Counted ahead of the drawing check, so a step whose GXBeginDraw was refused still counts.
    if (s.deviceWork == 0) ++s.ended;
    if (!s.drawing) return 0;
    s.drawing = false;
    ++s.presented;
    const GXDisplayProperties& props = s.props;
    const bool showable = nubilo::platform::IsShowableDisplay(props);
    CurrentDevice().FramePresented(showable ? s.buffer.data() + s.originOffset : nullptr, props.cbyPitch,
                                   static_cast<int>(props.cxWidth), static_cast<int>(props.cyHeight));
    return 1;
}

int GXSuspend()
{
    State().suspended = true;
    return 1;
}

int GXResume()
{
    State().suspended = false;
    return 1;
}
