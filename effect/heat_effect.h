// The heat effect: a field of Fixed12 heat over the display plus a one-cell border, held twice
// (one buffer read, the other written per step), shown through a banded palette, with the pen's
// state and the exit button.
#pragma once

#include "config/file_loader.h"
#include "effect/band_pool.h"
#include "effect/exit_button.h"
#include "effect/fixed12.h"
#include "effect/palette.h"
#include "effect/particle_system.h"
#include "effect/stylus_attractor.h"

#include <cstdint>
#include <memory>

inline constexpr Fixed12 kStylusHeat = 8192000;  // 2000.0, written under the pressed pen

// Asked by Update just before it maps the field: the address the very next GXBeginDraw will give,
// or null when that is not known or no frame will be drawn (a closed or suspended display). The
// glue that joins the program to its display sets it; the handheld's own calls cannot say.
using FrameTargetCall = void* (*)();

// Where the last Update mapped the field it made, for the Render that follows.
enum class FusedRows : std::uint8_t {
    None,     // not mapped: Render maps the field itself
    InFrame,  // into the frame buffer the next GXBeginDraw gives
    InImage,  // into mColourImage, which Render copies if it gets a frame buffer
};

class cHeatEffect : public cFileLoader {
public:
    cHeatEffect();
    ~cHeatEffect() override;
    // A fresh object assigned over a used one starts it again (tests change displays).
    cHeatEffect& operator=(cHeatEffect&&) noexcept;

    // The configuration handling sets the tints, the button colour and the particle settings.
    void OnStartElement(const char* name, const char** attributes) override;
    void OnEndElement(const char* name) override;

    // Particle defaults, the configuration file, then buffers, palette and button for the size
    // in gDisplayProps. A later call re-sizes the buffers (tests change displays).
    void Init();
    // Steps the field. While it filters, each finished row is also mapped through the palette
    // (the fused step): into the frame buffer the frame target call names, or into mColourImage
    // when there is no call or it names none.
    void Update(Fixed12 step);
    // Shows the field: the fused rows of the Update just before, copied from mColourImage if need
    // be, or else the field mapped through the palette; then the exit button over it. When
    // GXBeginDraw gives no buffer, mColourImage only. Returns GXEndDraw's result.
    int Render();
    // Null (the default) maps every step's rows into mColourImage.
    void SetFrameTarget(FrameTargetCall call) { mFrameTarget = call; }

    void OnStylusButton(bool down);
    void OnStylusMove(std::uint32_t x, std::uint32_t y);

    void BuildPalette(float tintR, float tintG, float tintB);
    void BuildExitButtonImage();
    RGB565 ColourForHeight(Fixed12 heat) const;

    std::uint32_t mGridWidth = 0;   // display width + 2
    std::uint32_t mGridHeight = 0;  // display height + 2
    std::uint32_t mCellCount = 0;
    float mTintR = 1.0f;
    float mTintG = 1.0f;
    float mTintB = 0.0f;
    std::uint32_t mStylusX = 0;  // display pixels, as the window delivers them
    std::uint32_t mStylusY = 0;
    bool mStylusPending = false;  // pressed, position not yet taken
    bool mStylusDown = false;
    std::int32_t mCurrentBuffer = 0;  // 0 or 1: the buffer of mHeat that holds the field
    Fixed12* mHeat[2] = {nullptr, nullptr};
    RGB565* mColourImage = nullptr;  // display width x height pixels: the picture of an undrawn frame
    RGB565 mPalette[nubilo::effect::kPaletteSize] = {};
    Fixed12 mTotalTime = 0;  // simulated seconds; wraps after about 6 days
    bool mQuitRequested = false;
    RGB565 mExitButtonImage[nubilo::effect::kExitButtonSize * nubilo::effect::kExitButtonSize] = {};
    RGB565 mExitButtonColour = 0x00FF;

    // What the pointers above point into, and the filter's rows of column sums (one set for each
    // thread of mBands); sized by Init.
    std::unique_ptr<Fixed12[]> mHeatStorage[2];
    std::unique_ptr<RGB565[]> mColourImageStorage;
    std::unique_ptr<std::uint32_t[]> mFilterRow;
    // The threads that share the filter and the mapping of a large field, made by Init; null
    // when the field stays on one thread.
    std::unique_ptr<nubilo::effect::BandPool> mBands;
    // What the last Update did with the field it made; Render takes it and sets it back to None.
    FusedRows mFusedRows = FusedRows::None;
    FrameTargetCall mFrameTarget = nullptr;

private:
    void ReleaseBuffers();
};

extern cHeatEffect gHeatEffect;
