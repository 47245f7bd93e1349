#include "platform/pen_input.h"

#include "platform/device_backend.h"
#include "platform/pen_queue.h"
#include "platform/win_api.h"

namespace nubilo::platform {

namespace {

// Rounded towards minus infinity, so the points just left of or above the display map off it.
std::int64_t FloorDiv(std::int64_t a, std::int64_t b)
{
    const std::int64_t q = a / b;
    return (a % b != 0 && (a < 0) != (b < 0)) ? q - 1 : q;
}

WORD Clamp(std::int64_t v, std::uint32_t size)
{
    const std::int64_t last = size > 0 ? static_cast<std::int64_t>(size) - 1 : 0;
    return static_cast<WORD>(v < 0 ? 0 : (v > last ? last : v));
}

}  // namespace

DisplayPoint ViewToDisplay(const PenView& view, std::int64_t x, std::int64_t y)
{
    const std::int64_t zoom = view.zoom > 0 ? view.zoom : 1;
    return DisplayPoint{FloorDiv(x - view.left, zoom), FloorDiv(y - view.top, zoom)};
}

bool IsOnDisplay(DisplayPoint point, std::uint32_t width, std::uint32_t height)
{
    return point.x >= 0 && point.y >= 0 && point.x < static_cast<std::int64_t>(width) &&
           point.y < static_cast<std::int64_t>(height);
}

void PenInput(PenChange change, std::int64_t x, std::int64_t y, const PenView& view)
{
    const GXDisplayProperties& props = DisplayProperties();
    const DisplayPoint point = ViewToDisplay(view, x, y);
    if (change == PenChange::Down && !IsOnDisplay(point, props.cxWidth, props.cyHeight)) return;
    // The window covers the display exactly, so a pen dragged off it stays on its edge.
    QueuePenChange(change, Clamp(point.x, props.cxWidth), Clamp(point.y, props.cyHeight));
}

void QueueScriptPen(UINT message, std::int64_t x, std::int64_t y)
{
    const GXDisplayProperties& props = DisplayProperties();
    QueueInput(message, 0, MAKELPARAM(Clamp(x, props.cxWidth), Clamp(y, props.cyHeight)));
}

}  // namespace nubilo::platform
