#include "device/input_recorder.h"

#include "device/key_names.h"
#include "host/message_text.h"
#include "platform/device_backend.h"
#include "host/output_file.h"
#include "platform/win_api.h"

#include <cerrno>
#include <cstring>
#include <unistd.h>

namespace nubilo::device {

InputRecorder::~InputRecorder()
{
    if (mFile != nullptr) std::fclose(mFile);
}

bool InputRecorder::Open(const std::string& path, std::uint32_t width, std::uint32_t height, std::string& error,
                         std::string_view setting)
{
    const std::string shown = std::string(setting) + "=" + host::PrintablePath(path);
    host::OutputFile file;
    std::string reason;
    // Put in place at once, not at the end: a run that is killed still leaves what it received.
    std::FILE* stream = file.Open(path, reason) ? file.Publish(reason) : nullptr;
    if (stream == nullptr) {
        error = shown + ": cannot create the file: " + reason;
        return false;
    }
    mFile = stream;
    mShown = shown;
    mSteps = platform::StepsEnded();
    mWhole = 0;
    mFailed = false;
    char text[96];
    std::snprintf(text, sizeof text, "# nubilo input recorded from a %ux%u window; play it with NUBILO_INPUT", width,
                  height);
    Line(text);
    return true;
}

void InputRecorder::Line(const char* text)
{
    if (mFile == nullptr || mFailed) return;
    // The wait and the line go out in one piece, so a failure never separates them.
    char line[160];
    const std::uint64_t now = platform::StepsEnded();
    int length = 0;
    if (now > mSteps)
        length = std::snprintf(line, sizeof line, "wait %llu\n%s\n", static_cast<unsigned long long>(now - mSteps), text);
    else
        length = std::snprintf(line, sizeof line, "%s\n", text);
    if (length < 0 || static_cast<std::size_t>(length) >= sizeof line) return;  // no line of ours is that long
    mSteps = now;

    const int fd = fileno(mFile);
    std::size_t done = 0;
    int error = 0;
    while (done < static_cast<std::size_t>(length)) {
        const ssize_t wrote = write(fd, line + done, static_cast<std::size_t>(length) - done);
        if (wrote < 0 && errno == EINTR) continue;
        if (wrote <= 0) {
            error = wrote < 0 ? errno : ENOSPC;
            break;
        }
        done += static_cast<std::size_t>(wrote);
    }
    if (error == 0) {
        mWhole += length;
        return;
    }
    // Back to the last whole line, so the recording still plays.
    mFailed = true;
    if (ftruncate(fd, static_cast<off_t>(mWhole)) != 0) {
        // Nothing more to try; the message below still says recording stopped.
    }
    std::fprintf(stderr, "nubilo: %s: cannot write: %s; recording stops here\n", mShown.c_str(),
                 std::strerror(error));
    // What was asked for is not all there.
    host::NoteMissingOutput();
}

void InputRecorder::Pen(UINT message, int x, int y)
{
    const char* verb = message == WM_LBUTTONDOWN ? "down" : (message == WM_LBUTTONUP ? "up" : "move");
    char text[48];
    std::snprintf(text, sizeof text, "%s %d %d", verb, x, y);
    Line(text);
}

void InputRecorder::Key(WORD virtualKey, BYTE modifiers)
{
    const std::string text = KeyText(virtualKey, modifiers);
    if (text.empty()) return;
    std::string line = "key ";
    line.append(text);
    Line(line.c_str());
}

void InputRecorder::Activation(bool active) { Line(active ? "activate 1" : "activate 0"); }

void InputRecorder::Close() { Line("close"); }

void InputRecorder::Message(const MSG& message, BYTE modifiers)
{
    const auto bits = static_cast<std::uint32_t>(message.lParam);
    switch (message.message) {
    case WM_LBUTTONDOWN:
    case WM_MOUSEMOVE:
    case WM_LBUTTONUP: Pen(message.message, static_cast<int>(bits & 0xFFFFu), static_cast<int>(bits >> 16)); break;
    case WM_KEYDOWN:
        if ((bits & 0x40000000u) == 0) Key(static_cast<WORD>(message.wParam), modifiers);
        break;
    case WM_ACTIVATE: Activation(LOWORD(message.wParam) != WA_INACTIVE); break;
    case WM_CLOSE: Close(); break;
    default: break;
    }
}

}  // namespace nubilo::device
