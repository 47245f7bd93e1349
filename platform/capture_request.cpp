/*
 * Hands capture requests to the one handler installed; while none is set, a request does nothing.
 */
#include "platform/capture_request.h"

namespace nubilo::platform {
namespace {
CaptureRequestHandler gHandler = nullptr;
}

void SetCaptureRequestHandler(CaptureRequestHandler handler) { gHandler = handler; }

void RequestCapture(const char* path)
{
    if (gHandler != nullptr) gHandler(path);
}

}  // namespace nubilo::platform
