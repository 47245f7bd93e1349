#include "device/input_recorder.h"

#include "platform/device_backend.h"
#include "platform/host_files.h"
#include "platform/win_api.h"

#include <cerrno>
#include <cstring>

namespace nubilo::device {

InputRecorder::~InputRecorder()
{
    if (mFile != nullptr) std::fclose(mFile);
}

bool InputRecorder::Open(const std::string& path, std::uint32_t width, std::uint32_t height, std::string& error)
{
    mFile = platform::OpenFile(path, "w");
    if (mFile == nullptr) {
        error = "NUBILO_RECORD=" + path + ": cannot create the file: " + std::strerror(errno);
        return false;
    }
    mPath = path;
    mSteps = platform::FramesEnded();
    char text[96];
    std::snprintf(text, sizeof text, "# nubilo input recorded from a %ux%u window; play it with NUBILO_INPUT", width,
                  height);
    Line(text);
    return true;
}

void InputRecorder::Line(const char* text)
{
    if (mFile == nullptr || mFailed) return;
    const std::uint64_t now = platform::FramesEnded();
    if (now > mSteps) std::fprintf(mFile, "wait %llu\n", static_cast<unsigned long long>(now - mSteps));
    mSteps = now;
    std::fputs(text, mFile);
    std::fputc('\n', mFile);
    // As the run goes: a run that is killed still leaves what it received.
    if (std::fflush(mFile) != 0) {
        mFailed = true;
        std::fprintf(stderr, "nubilo: NUBILO_RECORD=%s: cannot write: %s; recording stops\n", mPath.c_str(),
                     std::strerror(errno));
    }
}

void InputRecorder::Pen(UINT message, int x, int y)
{
    const char* verb = message == WM_LBUTTONDOWN ? "down" : (message == WM_LBUTTONUP ? "up" : "move");
    char text[48];
    std::snprintf(text, sizeof text, "%s %d %d", verb, x, y);
    Line(text);
}

std::string InputRecorder::KeyText(WORD key, BYTE modifiers)
{
    char name[8] = {};
    if (key >= 'A' && key <= 'Z')
        name[0] = static_cast<char>(key - 'A' + 'a');
    else if (key >= '0' && key <= '9')
        name[0] = static_cast<char>(key);
    else if (key >= VK_F1 && key <= VK_F12)
        std::snprintf(name, sizeof name, "f%d", key - VK_F1 + 1);
    else if (key == VK_ESCAPE)
        std::snprintf(name, sizeof name, "escape");
    else if (key == VK_RETURN)
        std::snprintf(name, sizeof name, "return");
    else if (key == VK_SPACE)
        std::snprintf(name, sizeof name, "space");
    else
        return "";
    std::string text;
    if ((modifiers & FCONTROL) != 0) text.append("ctrl+");
    if ((modifiers & FSHIFT) != 0) text.append("shift+");
    if ((modifiers & FALT) != 0) text.append("alt+");
    text.append(name);
    return text;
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

}  // namespace nubilo::device
