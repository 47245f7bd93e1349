#include "device/headless_device.h"

#include "device/step_deadline.h"

#include <chrono>
#include <ctime>

namespace nubilo::device {
namespace {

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
        mDeadline.Observe(platform::FramesEnded(), NowNanoseconds());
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

}  // namespace

std::unique_ptr<platform::DeviceBackend> OpenHeadlessDevice(ScriptPlayer script, bool realClock)
{
    return std::make_unique<HeadlessDevice>(std::move(script), realClock);
}

}  // namespace nubilo::device
