/*
 * Feeds a list of script commands into the platform's message queue and keeps its place between
 * passes. BeginPass settles the wait, the lap and the closing request, then calls PlayDue, which
 * moves mNext through the list and hands lines to Play until a wait, a full batch or the end stops
 * it. Waits are measured in ended steps, not in passes. Pen, key and window lines become queued
 * input, while picture lines become device actions that run when the queue reaches them.
 */
#include "device/script_player.h"

#include "device/capture_request.h"
#include "device/png_writer.h"
#include "platform/device_backend.h"
#include "host/output_file.h"

#include <cmath>
#include <cstdio>

namespace nubilo::device {

using platform::QueueActivation;
using platform::QueueDeviceAction;
using platform::QueueInput;
using platform::QueueKeyPress;
using platform::QueueScriptPen;

ScriptPlayer::ScriptPlayer(CompactScript commands, bool loop) : mCommands(std::move(commands))
{
    // Reads mCommands because commands has already been moved from.
    for (std::size_t i = 0; loop && i < mCommands.size() && !mLoop; ++i)
        mLoop = mCommands[i].kind == ScriptCommandKind::Wait && mCommands[i].passes > 0;
}

void ScriptPlayer::BeginPass()
{
    if (mWaiting) {
        if (platform::StepsEnded() < mWaitUntil) return;
        mWaiting = false;
    }
    // A lap that ends on a wait restarts in the pass that ends the wait; otherwise the restart
    // comes one pass after the last line.
    if (mLoop && mNext == mCommands.size()) mNext = 0;
    if (mNext == mCommands.size()) {
        // Asked a step after the last line, so that line's effect gets its step.
        if (!mClosed && platform::StepsEnded() >= mCloseAt) {
            QueueInput(WM_CLOSE, 0, 0);
            mClosed = true;
        }
        return;
    }
    PlayDue();
}

void ScriptPlayer::PlayDue()
{
    std::size_t played = 0;
    while (mNext < mCommands.size()) {
        const ScriptCommand command = mCommands[mNext++];
        if (command.kind == ScriptCommandKind::Wait) {
            // A zero wait holds nothing back: the lines after it go out in this same pass.
            if (command.passes == 0) continue;
            mWaiting = true;
            mWaitUntil = platform::StepsEnded() + command.passes;
            return;
        }
        Play(command);
        // A last line played at count 40 sets 41. A script that is empty or ends on a wait leaves
        // mCloseAt at 0, so BeginPass closes as soon as it finds the list used up.
        if (mNext == mCommands.size()) mCloseAt = platform::StepsEnded() + 1;
        // A batch that ends on the last line needs no follow-up. The queued action holds this, so
        // the player must stay alive and unmoved until it has run.
        if (++played == kBatch && mNext < mCommands.size()) {
            // Runs in this same pass, when the queue reaches it.
            QueueDeviceAction([this] { PlayDue(); });
            return;
        }
    }
}

namespace {
// Shared by all players and raised when a line is queued, so a picture that later fails still
// counts, and a looping player counts its line again each lap.
std::size_t gOutputLinesPlayed = 0;

bool IsOutput(ScriptCommandKind kind) { return kind == ScriptCommandKind::Screenshot || kind == ScriptCommandKind::Capture; }
}  // namespace

std::size_t OutputLines(const CompactScript& script)
{
    std::size_t count = 0;
    for (std::size_t i = 0; i < script.size(); ++i) count += IsOutput(script[i].kind) ? 1 : 0;
    return count;
}

std::size_t OutputLinesPlayed() { return gOutputLinesPlayed; }
void ResetOutputLinesPlayed() { gOutputLinesPlayed = 0; }

void ScriptPlayer::Play(const ScriptCommand& command)
{
    if (IsOutput(command.kind)) ++gOutputLinesPlayed;
    switch (command.kind) {
    case ScriptCommandKind::Wait: break;
    case ScriptCommandKind::PenDown: QueueScriptPen(WM_LBUTTONDOWN, command.x, command.y); break;
    case ScriptCommandKind::PenMove: QueueScriptPen(WM_MOUSEMOVE, command.x, command.y); break;
    case ScriptCommandKind::PenUp: QueueScriptPen(WM_LBUTTONUP, command.x, command.y); break;
    case ScriptCommandKind::Key: QueueKeyPress(command.virtualKey, command.modifiers); break;
    case ScriptCommandKind::Activate: QueueActivation(command.active); break;
    case ScriptCommandKind::Close: QueueInput(WM_CLOSE, 0, 0); break;
    case ScriptCommandKind::Screenshot:
        // The path is copied because command is a local of PlayDue, gone when the queue runs the
        // action.
        QueueDeviceAction([path = command.path] { SaveScreenshot(path, "screenshot"); });
        break;
    case ScriptCommandKind::Capture: QueueDeviceAction([path = command.path] { RequestCapture(path.c_str()); }); break;
    }
}

void SaveScreenshot(const std::string& path, const char* what)
{
    std::string error;
    if (WriteFrameBufferPng(path, error)) return;
    std::fprintf(stderr, "nubilo: %s: %s\n", what, error.c_str());
    host::NoteMissingOutput();
}

CompactScript DemoScript(std::uint32_t width, std::uint32_t height)
{
    CompactScript script;
    const auto w = static_cast<double>(width);
    const auto h = static_cast<double>(height);
    const auto wait = [&](std::uint64_t passes) {
        ScriptCommand c;
        c.kind = ScriptCommandKind::Wait;
        c.passes = passes;
        script.push_back(c);
    };
    const auto pen = [&](ScriptCommandKind kind, double x, double y) {
        ScriptCommand c;
        c.kind = kind;
        c.x = static_cast<std::int32_t>(x);
        c.y = static_cast<std::int32_t>(y);
        script.push_back(c);
    };
    wait(30);
    // A line across the upper third.
    pen(ScriptCommandKind::PenDown, w * 0.2, h * 0.3);
    for (int i = 1; i <= 15; ++i) {
        wait(2);
        pen(ScriptCommandKind::PenMove, w * (0.2 + 0.04 * i), h * 0.3);
    }
    pen(ScriptCommandKind::PenUp, w * 0.8, h * 0.3);
    wait(40);
    // A circle in the lower half.
    const double radius = (w < h ? w : h) * 0.2;
    pen(ScriptCommandKind::PenDown, w * 0.5 + radius, h * 0.65);
    // 24 moves of 15 degrees, the last back at the start: on a 240x320 display, radius 48 around
    // (120, 208).
    for (int i = 1; i <= 24; ++i) {
        wait(2);
        const double a = 6.283185307179586 * i / 24;
        pen(ScriptCommandKind::PenMove, w * 0.5 + radius * std::cos(a), h * 0.65 + radius * std::sin(a));
    }
    pen(ScriptCommandKind::PenUp, w * 0.5 + radius, h * 0.65);
    wait(40);
    // A long press, then a diagonal stroke from it.
    pen(ScriptCommandKind::PenDown, w * 0.25, h * 0.85);
    wait(30);
    for (int i = 1; i <= 10; ++i) {
        wait(2);
        pen(ScriptCommandKind::PenMove, w * (0.25 + 0.05 * i), h * (0.85 - 0.04 * i));
    }
    pen(ScriptCommandKind::PenUp, w * 0.75, h * 0.45);
    wait(60);
    // The exit button: x > width - 16, y < 16.
    pen(ScriptCommandKind::PenDown, width > 8 ? w - 8 : w - 1, height > 8 ? 8 : h - 1);
    // The list ends on a press with no wait after it, so a player that does not loop asks to close
    // one step later.
    return script;
}

}  // namespace nubilo::device
