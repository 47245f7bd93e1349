// What every ambient run shares (a screen saver, a page's background): the same program and
// frame loop as any run, on a device that keeps the run out of everyone's way. It runs beside
// an open Nubilo and beside other copies of itself (no single-instance rule), answers the
// program's message boxes without showing them, has no capture key, writes nothing, and plays
// the built-in ambient pen path (device/ambient_script.h) in a loop. Its host ends it, never
// the user at the program: the device calls the host's end as soon as the host is done with it
// or the program's window goes, before the program could write its report.
#pragma once

#include "platform/device_backend.h"

namespace nubilo::device {

// How an ambient run's host ends it: exits the process at once (resized false), or starts the
// run again for the host window's new size (resized true). Never returns.
using AmbientEnd = void (*)(bool resized);

class AmbientDevice : public platform::DeviceBackend {
public:
    explicit AmbientDevice(AmbientEnd end) : mEnd(end) {}

    bool OneInstance() const override { return false; }
    int ShowMessageBox(HWND, std::u16string_view, std::u16string_view) override { return IDOK; }
    // The run is over; what would follow (the report, the about box) is not the host's.
    void WindowDestroyed() override { End(false); }

protected:
    void End(bool resized) const
    {
        if (mEnd != nullptr) mEnd(resized);
    }

private:
    AmbientEnd mEnd;
};

}  // namespace nubilo::device
