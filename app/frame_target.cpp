/*
 * Passes the effect the address of FrameBufferForNextDraw; RunOnDevice does this before attaching
 * the device.
 */
#include "app/frame_target.h"

#include "effect/heat_effect.h"
#include "platform/display_device.h"

namespace nubilo::app {

void JoinEffectToDisplay() { gHeatEffect.SetFrameTarget(&nubilo::platform::FrameBufferForNextDraw); }

}  // namespace nubilo::app
