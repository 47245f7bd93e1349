// Plays an input script into the message queue, pass by pass. A pass takes the lines that are
// due, in order, up to and including the next "wait N", which then lets the next N steps of the
// frame loop go by (counted by StepsEnded) before any more are taken. So "wait 100" lets 100
// steps run, and the lines after it are seen in the pass after step 100, before step 101; on
// the virtual clock, one step a pass, that is pass 101. Once the script is used up, the window
// is asked to close, once: a step after its last line, or at once when it ends on a wait. A
// looping player (an ambient run's) starts again from the first line instead, and never closes.
#pragma once

#include "device/compact_script.h"
#include "device/input_recorder.h"

#include <cstddef>
#include <vector>

namespace nubilo::device {

class ScriptPlayer {
public:
    ScriptPlayer() = default;
    explicit ScriptPlayer(CompactScript commands) : mCommands(std::move(commands)) {}
    // Looping: the script starts again once it is used up. Only a script that lets a step go
    // by loops, so a lap never takes a pass of its own without end; any other just ends.
    ScriptPlayer(CompactScript commands, bool loop);

    // Called at the start of each pass; queues the messages and device work of the due lines.
    void BeginPass();

private:
    void PlayDue();
    void Play(const ScriptCommand& command);

    // Lines queued at a time: the rest of a pass's lines follow once the queue has taken
    // these, so a script of a million presses without a wait never fills memory with messages.
    static constexpr std::size_t kBatch = 256;

    CompactScript mCommands;
    std::size_t mNext = 0;
    bool mWaiting = false;
    std::uint64_t mWaitUntil = 0;  // the StepsEnded() count that ends the wait
    std::uint64_t mCloseAt = 0;    // the count from which the used-up script closes the window
    bool mClosed = false;
    bool mLoop = false;
};

// The built-in demo for a display of this size: a few pen strokes over a few hundred steps, then
// a tap on the exit button in the top-right corner.
CompactScript DemoScript(std::uint32_t width, std::uint32_t height);

// The screenshot and capture lines of a script, and how many of them any player has played
// since the count was reset: those not played are outputs the run ended before (or, on a second
// start or an undriven display, never began).
std::size_t OutputLines(const CompactScript& script);
std::size_t OutputLinesPlayed();
void ResetOutputLinesPlayed();

// The screenshot a script line or the end of the run asks for; a failure is one line on stderr.
void SaveScreenshot(const std::string& path, const char* what);

}  // namespace nubilo::device
