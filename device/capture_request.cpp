/*
 * Holds one handler and forwards capture requests to it; a later registration replaces the earlier
 * one.
 */
#include "device/capture_request.h"

namespace nubilo::device {
namespace {
CaptureRequestHandler gHandler = nullptr;
}

void SetCaptureRequestHandler(CaptureRequestHandler handler) { gHandler = handler; }

void RequestCapture(const char* path)
{
    if (gHandler != nullptr) gHandler(path);
}

}  // namespace nubilo::device
