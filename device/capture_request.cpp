/*
 * Passes a request to save the screen to the one registered handler, and for a user's capture also
 * writes a PNG beside the file it saved.
 */
#include "device/capture_request.h"

#include "device/png_writer.h"
#include "host/output_file.h"

#include <cstdio>

namespace nubilo::device {
namespace {
CaptureRequestHandler gHandler = nullptr;
}

void SetCaptureRequestHandler(CaptureRequestHandler handler) { gHandler = handler; }

std::string RequestCapture(const char* path) { return gHandler != nullptr ? gHandler(path) : std::string(); }

std::string CaptureWithPng()
{
    const std::string tga = RequestCapture(nullptr);
    if (tga.size() < 4) return tga;
    // The name's last four characters are taken as its extension, so shot07.tga gives shot07.png.
    const std::string png = tga.substr(0, tga.size() - 4) + ".png";
    std::string error;
    if (WriteFrameBufferPng(png, error)) {
        std::fprintf(stderr, "Screen capture saved to %s\n", png.c_str());
    } else {
        std::fprintf(stderr, "nubilo: capture: %s\n", error.c_str());
        host::NoteMissingOutput();
    }
    return tga;
}

}  // namespace nubilo::device
