// cHeatEffect's state and step: construction, Init with its buffers, Update, Render, the pen, and
// the members that build its palette and button.
#include "effect/heat_effect.h"

#include "diag/log.h"
#include "diag/profile_markers.h"
#include "effect/colour_mapping.h"
#include "effect/fused_step.h"
#include "effect/heat_field_filter.h"
#include "effect/store_calibration.h"
#include "platform/display_support.h"
#include "platform/gx.h"

#include <algorithm>
#include <cstddef>
#include <cstring>
#include <limits>
#include <new>

using nubilo::effect::FilterAndMapHeatField;
using nubilo::effect::FilterHeatField;
using nubilo::effect::FilterScratchSize;
using nubilo::effect::MapHeatToColour;
using nubilo::effect::WrapAdd;

// Made at start-up after the particle system and the attractor, which are constant-initialised
// (particle_system.cpp, stylus_attractor.cpp); its destruction runs at process exit.
cHeatEffect gHeatEffect;

cHeatEffect::cHeatEffect() = default;
cHeatEffect::~cHeatEffect() = default;
cHeatEffect& cHeatEffect::operator=(cHeatEffect&&) noexcept = default;

void cHeatEffect::ReleaseBuffers()
{
    mFusedRows = FusedRows::None;
    mHeat[0] = mHeat[1] = nullptr;
    mColourImage = nullptr;
    mHeatStorage[0].reset();
    mHeatStorage[1].reset();
    mColourImageStorage.reset();
    mFilterRow.reset();
}

namespace {

// The pool a field of this many cells is stepped on: the one it has when the count is the same.
void ChooseBands(std::unique_ptr<nubilo::effect::BandPool>& bands, std::size_t cells)
{
    const unsigned threads = nubilo::effect::BandThreadsForField(cells);
    if (threads <= 1) {
        bands.reset();
    } else if (bands == nullptr || bands->Threads() != threads) {
        bands.reset();
        bands = std::make_unique<nubilo::effect::BandPool>(threads);
    }
}

}  // namespace

void cHeatEffect::Init()
{
    // Defaults first so that the configuration file can override them.
    gParticleSystem.SetSpeedRange(200, 600);
    gParticleSystem.SetEmissionRate(200.0f);
    Load("Nubilo_Config.txt");  // a missing or faulty file leaves the defaults in force

    const std::uint64_t gridWidth = std::uint64_t{gDisplayProps.cxWidth} + 2;
    const std::uint64_t gridHeight = std::uint64_t{gDisplayProps.cyHeight} + 2;
    const std::uint64_t cells = gridWidth * gridHeight;

    ReleaseBuffers();
    bool allocated = false;
    if (gridWidth <= std::numeric_limits<std::uint32_t>::max() &&
        cells <= std::numeric_limits<std::uint32_t>::max()) {
        const auto count = static_cast<std::size_t>(cells);
        ChooseBands(mBands, count);
        const std::size_t threads = mBands != nullptr ? mBands->Threads() : 1;
        // The image needs no clearing: Render writes every pixel of it before anything reads it.
        mColourImageStorage.reset(new (std::nothrow) RGB565[count]);
        mHeatStorage[0].reset(new (std::nothrow) Fixed12[count]());
        mHeatStorage[1].reset(new (std::nothrow) Fixed12[count]());
        mFilterRow.reset(new (std::nothrow) std::uint32_t[FilterScratchSize(static_cast<std::uint32_t>(gridWidth)) * threads]);
        allocated = mColourImageStorage && mHeatStorage[0] && mHeatStorage[1] && mFilterRow;
    }
    if (allocated) {
        mGridWidth = static_cast<std::uint32_t>(gridWidth);
        mGridHeight = static_cast<std::uint32_t>(gridHeight);
        mCellCount = static_cast<std::uint32_t>(cells);
        mHeat[0] = mHeatStorage[0].get();
        mHeat[1] = mHeatStorage[1].get();
        mColourImage = mColourImageStorage.get();
    } else {
        // Without a field Update only keeps time and Render draws nothing.
        LogMessage("No memory for a heat field of %llu x %llu cells\n", static_cast<unsigned long long>(gridWidth),
                   static_cast<unsigned long long>(gridHeight));
        ReleaseBuffers();
        mBands.reset();
        mGridWidth = mGridHeight = mCellCount = 0;
    }

    gParticleSystem.SetBounds(static_cast<std::int32_t>(mGridWidth), static_cast<std::int32_t>(mGridHeight));
    BuildPalette(mTintR, mTintG, mTintB);
    BuildExitButtonImage();
    nubilo::effect::CalibrateStoresOnce(*this);  // a large field only, and once
}

void cHeatEffect::Update(Fixed12 step)
{
    ProfileBegin("Update");
    mTotalTime = WrapAdd(mTotalTime, step);
    if (mHeat[0] != nullptr) {
        Fixed12* src = mHeat[mCurrentBuffer];
        Fixed12* dst = mHeat[1 - mCurrentBuffer];
        if (mStylusDown) {
            // Greater than, not greater or equal: the hit area is the button's right 15 columns.
            // Signed and widened, so on a display narrower than the button (where it is clipped)
            // the whole width is the hit area rather than none of it.
            if (static_cast<std::int64_t>(mStylusX) > static_cast<std::int64_t>(gDisplayProps.cxWidth) - 16 &&
                mStylusY < 16u)
                mQuitRequested = true;
            // The pen position is used unchanged as the grid cell, one up and left of the pixel
            // under the pen; a position beyond the grid writes nothing.
            if (mStylusX < mGridWidth && mStylusY < mGridHeight)
                src[static_cast<std::size_t>(mStylusY) * mGridWidth + mStylusX] = kStylusHeat;
        }
        // After the hot spot: a particle on the pen's cell wins.
        gParticleSystem.Update(src, mTotalTime, StylusPen{mStylusDown, mStylusX, mStylusY});
        // The pen and the particles have written src by now, so mapping the rows as the filter
        // finishes them gives the very picture the separate pass would. A grid without interior
        // has nothing to map.
        if (mGridWidth >= 3 && mGridHeight >= 3) {
            auto* const frame = static_cast<RGB565*>(mFrameTarget != nullptr ? mFrameTarget() : nullptr);
            FilterAndMapHeatField(src, dst, mGridWidth, mGridHeight, mFilterRow.get(), mPalette,
                                  frame != nullptr ? frame : mColourImage, mBands.get());
            mFusedRows = frame != nullptr ? FusedRows::InFrame : FusedRows::InImage;
        } else {
            FilterHeatField(src, dst, mGridWidth, mGridHeight, mFilterRow.get());
            mFusedRows = FusedRows::None;
        }
        mCurrentBuffer = 1 - mCurrentBuffer;
    }
    ProfileEnd("Update");
}

int cHeatEffect::Render()
{
    const FusedRows fused = mFusedRows;
    mFusedRows = FusedRows::None;

    ProfileBegin("HeightToColour");
    auto* frame = static_cast<RGB565*>(GXBeginDraw());
    // Rows fused into a frame buffer that is not drawn after all are mapped again into the image,
    // so that it holds the field as after any undrawn frame.
    const bool mapped = fused == FusedRows::InImage || (fused == FusedRows::InFrame && frame != nullptr);
    if (mHeat[0] != nullptr && !mapped)
        MapHeatToColour(mHeat[mCurrentBuffer], mGridWidth, mGridHeight, mPalette,
                        frame != nullptr ? frame : mColourImage, mBands.get());
    ProfileEnd("HeightToColour");

    ProfileBegin("CopyToFrameBuffer");
    if (frame != nullptr && fused == FusedRows::InImage)
        std::memcpy(frame, mColourImage, std::size_t{mGridWidth - 2} * (mGridHeight - 2) * sizeof(RGB565));
    if (frame != nullptr && mGridWidth >= 2 && mGridHeight >= 2)
        nubilo::effect::DrawExitButton(mExitButtonImage, frame, mGridWidth - 2, mGridHeight - 2);
    ProfileEnd("CopyToFrameBuffer");
    return GXEndDraw();
}

void cHeatEffect::BuildPalette(float tintR, float tintG, float tintB)
{
    nubilo::effect::BuildPalette(tintR, tintG, tintB, mPalette);
}

RGB565 cHeatEffect::ColourForHeight(Fixed12 heat) const
{
    return mPalette[nubilo::effect::PaletteIndexForHeight(heat)];
}

void cHeatEffect::BuildExitButtonImage() { nubilo::effect::BuildExitButtonImage(mExitButtonColour, mExitButtonImage); }

void cHeatEffect::OnStylusButton(bool down)
{
    if (down) {
        mStylusPending = true;
    } else {
        mStylusPending = false;
        mStylusDown = false;
    }
}

void cHeatEffect::OnStylusMove(std::uint32_t x, std::uint32_t y)
{
    mStylusX = x;
    mStylusY = y;
    if (mStylusPending) {
        mStylusDown = true;
        mStylusPending = false;
    }
}
