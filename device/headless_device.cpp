/*
 * Runs the program without a window: each BeginPass first lets the script player act, then, on the
 * real clock only, sleeps until the next step is due. Open picks the script to play and the clock
 * from the settings, and kHeadlessDevice offers it to the device table.
 */
#include "device/headless_device.h"

#include "device/device_settings.h"
#include "device/script_player.h"
#include "device/step_deadline.h"

#include <chrono>
#include <ctime>

namespace nubilo::device {
namespace {

// Taken from the steady clock, so a change of the system's time does not stretch or shorten a
// wait.
std::int64_t NowNanoseconds()
{
    return std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

class HeadlessDevice final : public platform::DeviceBackend {
public:
    HeadlessDevice(ScriptPlayer player, bool realClock) : mPlayer(std::move(player)), mRealClock(realClock) {}

    void BeginPass() override
    {
        mPlayer.BeginPass();
        // On the virtual clock every pass has its step, so none waits.
        if (!mRealClock) return;
        mDeadline.Observe(platform::StepsEnded(), NowNanoseconds());
        // A queued message is work for this pass, so it is not held up by the sleep.
        if (!platform::IsMessageQueueEmpty()) return;
        const std::int64_t wait = mDeadline.WaitFrom(NowNanoseconds());
        if (wait <= 0) return;
        // A signal cuts the sleep short (it is never restarted), so a close is taken at once.
        const timespec pause{static_cast<std::time_t>(wait / 1'000'000'000), static_cast<long>(wait % 1'000'000'000)};
        nanosleep(&pause, nullptr);
    }

private:
    ScriptPlayer mPlayer;
    bool mRealClock;
    StepDeadline mDeadline;
};

std::unique_ptr<platform::DeviceBackend> Open(const DeviceSettings& settings, std::string&)
{
    // A path alone counts as scripted: a file holding only comments plays nothing, not the demo.
    const bool scripted = !settings.inputPath.empty() || !settings.script.empty();
    return std::make_unique<HeadlessDevice>(
        ScriptPlayer(scripted ? settings.script : DemoScript(settings.display.cxWidth, settings.display.cyHeight)),
        settings.clock == ClockKind::Real);
}

}  // namespace

const DeviceKind kHeadlessDevice{"headless", nullptr, &Open, ClockKind::Virtual, nullptr, false};

}  // namespace nubilo::device
