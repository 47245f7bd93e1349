// NUBILO_RECORD: writes what the program receives from the window as an input script, as the
// run goes, so that NUBILO_INPUT can play it again (headless, on the virtual clock) step for
// step. It is fed what PeekMessageW hands over (DeviceBackend::InputTaken), not what the device
// sees, so a release held for its press's step is written at the step it was taken. Each line is
// preceded by "wait N" when N steps (StepsEnded) have run since the line before. In a scripted
// window run the script's input is recorded the same way, beside the window's own.
//
// The file is an output like the others (host/output_file.h): a FIFO, a device or another
// user's link at its name is refused, and a fresh file is put in its place. It holds whole
// lines only: a write that fails (a full disk, a file-size limit) is cut back to the last whole
// line, and recording stops there with one line on stderr, so what was recorded still plays;
// the record then counts as a missing output (exit code 3).
#pragma once

#include "device/setting_table.h"

#include "platform/win_types.h"

#include <cstdint>
#include <cstdio>
#include <string_view>
#include <string>

namespace nubilo::device {

class InputRecorder {
public:
    InputRecorder() = default;
    ~InputRecorder();
    InputRecorder(const InputRecorder&) = delete;
    InputRecorder& operator=(const InputRecorder&) = delete;

    // Puts a new file at path and writes a comment naming the display. False with a one-line
    // reason when it cannot be made. Messages call the file setting=path, setting being what the
    // user gave it as (NUBILO_RECORD or --record).
    bool Open(const std::string& path, std::uint32_t width, std::uint32_t height, std::string& error,
              std::string_view setting = RowOf(Setting::Record).variable);

    // message: WM_LBUTTONDOWN, WM_MOUSEMOVE or WM_LBUTTONUP, at display pixel (x, y).
    void Pen(UINT message, int x, int y);
    // A key the script language names (a-z, 0-9, f1-f12, escape, return, space) with the
    // modifier flags held (FCONTROL, FSHIFT, FALT); other keys are not written.
    void Key(WORD virtualKey, BYTE modifiers);
    void Activation(bool active);
    void Close();

    // A message the program took, with the modifiers it came with: the pen, a key press (not
    // its repeats or its release: a script's key line is both), activation and close; the rest
    // (focus, which follows activation) is not written.
    void Message(const MSG& message, BYTE modifiers);

private:
    void Line(const char* text);

    std::FILE* mFile = nullptr;  // written through its descriptor, a whole line a call
    std::string mShown;  // setting=path, as messages show it
    std::uint64_t mSteps = 0;   // StepsEnded() at the last line
    long long mWhole = 0;       // bytes of whole lines in the file
    bool mFailed = false;
};

}  // namespace nubilo::device
