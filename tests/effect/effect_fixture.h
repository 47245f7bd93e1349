// The effect's objects are globals, so every test starts them afresh on a display of its choice,
// with the random sequence from its start, and leaves the generator as it found it.
#pragma once

#include "effect/heat_effect.h"
#include "platform/debug_output.h"
#include "platform/display_device.h"
#include "platform/display_support.h"
#include "platform/gx.h"
#include "platform/random.h"
#include "tests/support/reference_kernels.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <limits>
#include <vector>

class EffectTest : public ::testing::Test {
public:
    void SetUp() override
    {
        mSavedRandState = nubilo::platform::CrtRandState();
        // Init looks for a configuration file that tests do not provide; its note is not wanted.
        nubilo::platform::SetDebugOutputSink([](std::u16string_view, void*) {}, nullptr);
        UseDisplay(240, 320);
    }

    void TearDown() override
    {
        nubilo::platform::SetBeginDrawRefused(false);
        GXCloseDisplay();
        nubilo::platform::CrtSrand(mSavedRandState);
        nubilo::platform::SetDebugOutputSink(nullptr, nullptr);
    }

    // A packed RGB565 display of width x height, opened, and the effect initialised for it.
    static void UseDisplay(std::uint32_t width, std::uint32_t height)
    {
        const GXDisplayProperties props{width, height, 2, static_cast<std::int32_t>(width * 2), 16,
                                        kfDirect | kfDirect565};
        gDisplayProps = props;
        nubilo::platform::ConfigureDisplay(props);
        GXOpenDisplay(nullptr, GX_FULLSCREEN);
        nubilo::platform::CrtSrand(1);
        gParticleSystem = cParticleSystem{};
        gStylusAttractor = cStylusAttractor{};
        gHeatEffect = cHeatEffect{};
        gHeatEffect.SetFrameTarget(&nubilo::platform::FrameBufferForNextDraw);
        gHeatEffect.Init();
    }

    // Keeps the pool empty: the countdown never runs out within a test.
    static void StopEmission() { gParticleSystem.mEmitCountdown = std::numeric_limits<std::int32_t>::max(); }

    static void PenDownAt(std::uint32_t x, std::uint32_t y)
    {
        gHeatEffect.OnStylusButton(true);
        gHeatEffect.OnStylusMove(x, y);
    }

    static Fixed12* Current() { return gHeatEffect.mHeat[gHeatEffect.mCurrentBuffer]; }
    // The buffer the last Update read: it still holds the hot spot and the particles' heat.
    static Fixed12* Previous() { return gHeatEffect.mHeat[1 - gHeatEffect.mCurrentBuffer]; }
    static Fixed12& Cell(Fixed12* buffer, std::uint32_t column, std::uint32_t row)
    {
        return buffer[static_cast<std::size_t>(row) * gHeatEffect.mGridWidth + column];
    }

    // The frame buffer's pixels, row by row.
    static std::vector<RGB565> FramePixels()
    {
        const auto bytes = nubilo::platform::FrameBufferBytes();
        std::vector<RGB565> pixels(bytes.size() / 2);
        for (std::size_t i = 0; i < pixels.size(); ++i)
            pixels[i] = static_cast<RGB565>(bytes[2 * i] | (bytes[2 * i + 1] << 8));
        return pixels;
    }

    // The current field as the plain kernel shows it, with the button over the part of the
    // top-right corner that lies on the display.
    static std::vector<RGB565> ExpectedFrame()
    {
        const int w = static_cast<int>(gHeatEffect.mGridWidth) - 2;
        const int h = static_cast<int>(gHeatEffect.mGridHeight) - 2;
        std::vector<RGB565> frame(static_cast<std::size_t>(w) * h);
        nubilo::test::reference::MapHeatToColour(gHeatEffect, Current(), frame.data(), nullptr);
        for (int y = 0; y < std::min(h, 16); ++y)
            for (int x = std::max(0, w - 16); x < w; ++x)
                frame[y * w + x] = gHeatEffect.mExitButtonImage[y * 16 + (x - (w - 16))];
        return frame;
    }

    static int LiveParticles()
    {
        int live = 0;
        for (const cParticle& p : gParticleSystem.mParticles) live += p.mAlive ? 1 : 0;
        return live;
    }

private:
    unsigned mSavedRandState = 0;
};
