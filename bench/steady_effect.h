// The effect as both benches time it: a full-screen RGB565 display of one size, the effect set
// up for it, and the particles run on to their steady state (the pool holds its 362 live
// particles). Header-only: the browser build compiles the frame bench too.
#pragma once

#include "effect/fixed12.h"
#include "effect/heat_effect.h"
#include "effect/particle_system.h"
#include "platform/device_backend.h"
#include "platform/display_device.h"
#include "platform/display_support.h"
#include "platform/gx.h"

#include <cstdint>

namespace nubilo::bench {

inline GXDisplayProperties OpenSteadyEffect(std::uint32_t width, std::uint32_t height)
{
    const GXDisplayProperties props{width, height, 2, static_cast<std::int32_t>(width * 2), 16,
                                    kfDirect | kfDirect565};
    gDisplayProps = props;
    nubilo::platform::ConfigureDisplay(props);
    GXOpenDisplay(nullptr, GX_FULLSCREEN);
    gHeatEffect.SetFrameTarget(&nubilo::platform::FrameBufferForNextDraw);
    gHeatEffect.Init();
    for (int n = 0; n < 400; ++n) {
        gHeatEffect.mTotalTime = nubilo::effect::WrapAdd(gHeatEffect.mTotalTime, kFrameStep);
        gParticleSystem.Update(gHeatEffect.mHeat[gHeatEffect.mCurrentBuffer], gHeatEffect.mTotalTime, StylusPen{});
    }
    return props;
}

}  // namespace nubilo::bench
