#include "device/headless_device.h"

namespace nubilo::device {
namespace {

class HeadlessDevice final : public platform::DeviceBackend {
public:
    explicit HeadlessDevice(ScriptPlayer player) : mPlayer(std::move(player)) {}
    void BeginPass() override { mPlayer.BeginPass(); }

private:
    ScriptPlayer mPlayer;
};

}  // namespace

std::unique_ptr<platform::DeviceBackend> OpenHeadlessDevice(ScriptPlayer script)
{
    return std::make_unique<HeadlessDevice>(std::move(script));
}

}  // namespace nubilo::device
