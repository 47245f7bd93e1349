// The fused step (filter, and each finished row through the palette) against the plain filter
// followed by the plain mapping, with every kernel and both kinds of stores; and the effect's
// frame with and without the fused rows.
#include "effect/fused_step.h"

#include "effect/band_pool.h"
#include "effect/colour_mapping.h"
#include "effect/heat_field_filter.h"
#include "effect/kernel_choice.h"
#include "kernel_choice_printers.h"
#include "effect/store_calibration.h"
#include "effect_fixture.h"
#include "tests/support/debug_output_recorder.h"
#include "tests/support/reference_kernels.h"

#include <gtest/gtest.h>

#include <random>
#include <tuple>
#include <vector>

using nubilo::effect::BandPool;
using nubilo::effect::ChooseKernels;
using nubilo::effect::ChooseStores;
using nubilo::effect::FilterAndMapHeatField;
using nubilo::effect::FilterHeatField;
using nubilo::effect::FilterScratchSize;
using nubilo::effect::KernelChoice;
using nubilo::effect::MapHeatToColour;
using nubilo::effect::StoreChoice;
using nubilo::effect::UsingAvx2Kernels;
namespace reference = nubilo::test::reference;

namespace {

class FusedKernel : public ::testing::TestWithParam<std::tuple<KernelChoice, StoreChoice>> {
protected:
    void SetUp() override
    {
        ChooseKernels(std::get<0>(GetParam()));
        ChooseStores(std::get<1>(GetParam()));
    }
    void TearDown() override
    {
        ChooseKernels(KernelChoice::Fastest);
        ChooseStores(StoreChoice::Measured);
    }
};

struct GridSize {
    std::uint32_t width, height;  // grid cells, border included
};
// From 64 cells wide the streamed kernel runs; 64 to 71 put the second row of each pair at every
// offset from the first's 32-byte boundaries.
constexpr GridSize kKernelSizes[] = {{3, 3},  {4, 3},  {3, 9},  {11, 7}, {35, 4},  {64, 5},  {65, 4},   {66, 5},  {67, 6},
                                     {68, 7}, {69, 5}, {70, 4}, {71, 6}, {97, 13}, {130, 9}, {131, 10}, {242, 322}};
struct HeatRange {
    const char* label;
    Fixed12 low, high;
};
constexpr HeatRange kHeatRanges[] = {
    {"palette range", 0, 4400},
    {"near maximum heat", kStylusHeat - 4096, kStylusHeat},
    {"cold with sparks", 0, 40},
};

// A field of the range's heat, and what the plain filter and mapping make of it.
struct KernelCase {
    std::vector<Fixed12> src, expectedField;
    std::vector<RGB565> expectedImage;
};
KernelCase MakeCase(const GridSize& size, const HeatRange& range, const std::vector<RGB565>& palette,
                    std::mt19937& random)
{
    std::uniform_int_distribution<Fixed12> heat(range.low, range.high);
    const std::size_t cells = std::size_t{size.width} * size.height;
    KernelCase c{std::vector<Fixed12>(cells), std::vector<Fixed12>(cells),
                 std::vector<RGB565>(std::size_t{size.width - 2} * (size.height - 2))};
    for (Fixed12& v : c.src) v = heat(random);
    reference::FilterHeatField(c.src.data(), c.expectedField.data(), size.width, size.height);
    reference::MapHeatToColour(c.expectedField.data(), size.width, size.height, palette.data(),
                               c.expectedImage.data());
    return c;
}

std::vector<RGB565> RandomPalette(std::mt19937& random)
{
    std::vector<RGB565> palette(256);
    for (RGB565& c : palette) c = static_cast<RGB565>(random());
    return palette;
}

TEST_P(FusedKernel, SameFieldAndPixelsAsTheSeparatePasses)
{
    std::mt19937 random(7);
    const std::vector<RGB565> palette = RandomPalette(random);
    for (const auto& size : kKernelSizes) {
        for (const auto& range : kHeatRanges) {
            const KernelCase c = MakeCase(size, range, palette, random);
            std::vector<std::uint32_t> scratch(FilterScratchSize(size.width));
            std::vector<Fixed12> field(c.src.size(), -7);  // every cell must be written
            std::vector<RGB565> image(c.expectedImage.size(), 0xBEEF);
            FilterAndMapHeatField(c.src.data(), field.data(), size.width, size.height, scratch.data(), palette.data(),
                                  image.data());
            EXPECT_EQ(field, c.expectedField) << size.width << "x" << size.height << ", " << range.label;
            EXPECT_EQ(image, c.expectedImage) << size.width << "x" << size.height << ", " << range.label;

            std::vector<Fixed12> alone(c.src.size(), -7);
            FilterHeatField(c.src.data(), alone.data(), size.width, size.height, scratch.data());
            EXPECT_EQ(alone, c.expectedField) << "filter alone, " << size.width << "x" << size.height << ", "
                                              << range.label;
        }
    }
}

// Split into bands over 2, 3 and 8 threads, down to bands of no rows on the smallest fields: the
// same field and pixels, and each band's scratch its own.
TEST_P(FusedKernel, BandsOverAnyNumberOfThreadsGiveTheSameFieldAndPixels)
{
    std::mt19937 random(11);
    const std::vector<RGB565> palette = RandomPalette(random);
    for (unsigned threads : {2u, 3u, 8u}) {
        BandPool pool(threads);
        ASSERT_EQ(pool.Threads(), threads);
        for (const auto& size : kKernelSizes) {
            for (const auto& range : kHeatRanges) {
                const KernelCase c = MakeCase(size, range, palette, random);
                std::vector<std::uint32_t> scratch(FilterScratchSize(size.width) * threads);
                std::vector<Fixed12> field(c.src.size(), -7);
                std::vector<RGB565> image(c.expectedImage.size(), 0xBEEF);
                FilterAndMapHeatField(c.src.data(), field.data(), size.width, size.height, scratch.data(),
                                      palette.data(), image.data(), &pool);
                EXPECT_EQ(field, c.expectedField) << threads << " threads, " << size.width << "x" << size.height
                                                  << ", " << range.label;
                EXPECT_EQ(image, c.expectedImage) << threads << " threads, " << size.width << "x" << size.height
                                                  << ", " << range.label;

                std::vector<RGB565> mapped(c.expectedImage.size(), 0xBEEF);
                MapHeatToColour(c.expectedField.data(), size.width, size.height, palette.data(), mapped.data(), &pool);
                EXPECT_EQ(mapped, c.expectedImage) << "mapping alone, " << threads << " threads, " << size.width
                                                   << "x" << size.height;
            }
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Kernels, FusedKernel,
                         ::testing::Combine(::testing::Values(KernelChoice::Fastest, KernelChoice::Portable),
                                            ::testing::Values(StoreChoice::Plain, StoreChoice::Streaming)),
                         [](const auto& info) {
                             const bool fastest = std::get<0>(info.param) == KernelChoice::Fastest;
                             const bool streaming = std::get<1>(info.param) == StoreChoice::Streaming;
                             return std::string(fastest ? "Fastest" : "Portable") + (streaming ? "Streaming" : "Plain");
                         });

// The effect with the fused rows, on displays of odd sizes, checked frame by frame against the
// separate passes of the plain kernels.
class FusedFrame : public EffectTest, public ::testing::WithParamInterface<StoreChoice> {
protected:
    void SetUp() override
    {
        EffectTest::SetUp();
        ChooseStores(GetParam());
    }
    void TearDown() override
    {
        ChooseStores(StoreChoice::Measured);
        EffectTest::TearDown();
    }
};

TEST_P(FusedFrame, PenAtTheBordersAndParticlesShowAsTheSeparatePassesWould)
{
    const struct {
        std::uint32_t width, height;
    } sizes[] = {{240, 320}, {67, 33}, {17, 5}, {5, 17}, {1, 1}};
    for (const auto& s : sizes) {
        UseDisplay(s.width, s.height);
        // The pen's cell is the grid cell of its pixel: x = 0 and y = 0 are the grid's left and top
        // border, width + 1 and height + 1 (clamped by nothing here) its right and bottom border.
        const struct {
            std::uint32_t x, y;
        } pens[] = {{0, 0}, {s.width + 1, 0}, {0, s.height + 1}, {s.width + 1, s.height + 1}, {s.width / 2, 0}};
        for (int n = 0; n < 40; ++n) {
            if (n % 8 == 0) PenDownAt(pens[n / 8].x, pens[n / 8].y);
            if (n % 8 == 6) gHeatEffect.OnStylusButton(false);
            gHeatEffect.Update(kFrameStep);
            EXPECT_EQ(gHeatEffect.mFusedRows, FusedRows::InFrame) << "mapped while filtering";
            EXPECT_EQ(gHeatEffect.Render(), 1);
            ASSERT_EQ(FramePixels(), ExpectedFrame()) << s.width << "x" << s.height << ", step " << n;
        }
    }
}

TEST_P(FusedFrame, SuspendedDisplayGetsTheRowsInTheImageAndTheFrameBufferUntouched)
{
    PenDownAt(0, 0);
    for (int n = 0; n < 5; ++n) {
        gHeatEffect.Update(kFrameStep);
        gHeatEffect.Render();
    }
    const std::vector<RGB565> shown = FramePixels();
    GXSuspend();
    for (int n = 0; n < 3; ++n) {
        gHeatEffect.Update(kFrameStep);
        EXPECT_EQ(gHeatEffect.mFusedRows, FusedRows::InImage) << "no frame buffer while suspended";
        EXPECT_EQ(FramePixels(), shown) << "Update drew nothing";
        EXPECT_EQ(gHeatEffect.Render(), 0);
        EXPECT_EQ(FramePixels(), shown) << "Render drew nothing";
        std::vector<RGB565> image(240 * 320);
        reference::MapHeatToColour(gHeatEffect, Current(), image.data(), nullptr);
        EXPECT_TRUE(std::equal(image.begin(), image.end(), gHeatEffect.mColourImage)) << "the image is built";
    }
    GXResume();
    gHeatEffect.Update(kFrameStep);
    EXPECT_EQ(gHeatEffect.mFusedRows, FusedRows::InFrame) << "into the frame buffer again";
    EXPECT_EQ(gHeatEffect.Render(), 1);
    EXPECT_EQ(FramePixels(), ExpectedFrame());
}

TEST_P(FusedFrame, UnknownFrameBufferGetsTheRowsThroughTheImage)
{
    PenDownAt(3, 4);
    gHeatEffect.Update(kFrameStep);
    gHeatEffect.Render();
    const std::vector<RGB565> shown = FramePixels();
    nubilo::platform::SetBeginDrawRefused(true);  // the frame buffer is not known ahead
    gHeatEffect.Update(kFrameStep);
    EXPECT_EQ(gHeatEffect.mFusedRows, FusedRows::InImage);
    EXPECT_EQ(gHeatEffect.Render(), 0);
    EXPECT_EQ(FramePixels(), shown) << "a refused draw writes no frame buffer";
    std::vector<RGB565> image(240 * 320);
    reference::MapHeatToColour(gHeatEffect, Current(), image.data(), nullptr);
    EXPECT_TRUE(std::equal(image.begin(), image.end(), gHeatEffect.mColourImage));

    // Fused into the image, drawn: Render copies the image into the frame buffer.
    gHeatEffect.Update(kFrameStep);
    nubilo::platform::SetBeginDrawRefused(false);
    EXPECT_EQ(gHeatEffect.Render(), 1);
    EXPECT_EQ(FramePixels(), ExpectedFrame());
}

TEST_P(FusedFrame, WithoutAFrameTargetTheRowsGoThroughTheImage)
{
    gHeatEffect.SetFrameTarget(nullptr);
    PenDownAt(7, 9);
    for (int n = 0; n < 3; ++n) {
        gHeatEffect.Update(kFrameStep);
        EXPECT_EQ(gHeatEffect.mFusedRows, FusedRows::InImage);
        EXPECT_EQ(gHeatEffect.Render(), 1);
        EXPECT_EQ(FramePixels(), ExpectedFrame()) << "step " << n;
    }
}

// Rows fused into the frame buffer whose draw is then refused: the image still ends up holding
// the field, as after any undrawn frame.
TEST_P(FusedFrame, FrameBufferRefusedAfterTheStepStillBuildsTheImage)
{
    PenDownAt(3, 4);
    gHeatEffect.Update(kFrameStep);
    ASSERT_EQ(gHeatEffect.mFusedRows, FusedRows::InFrame);
    nubilo::platform::SetBeginDrawRefused(true);
    EXPECT_EQ(gHeatEffect.Render(), 0);
    std::vector<RGB565> image(240 * 320);
    reference::MapHeatToColour(gHeatEffect, Current(), image.data(), nullptr);
    EXPECT_TRUE(std::equal(image.begin(), image.end(), gHeatEffect.mColourImage));
}

TEST_P(FusedFrame, RenderWithoutAStepBeforeItMapsTheFieldItself)
{
    gHeatEffect.Update(kFrameStep);
    gHeatEffect.Render();
    std::fill(Current(), Current() + gHeatEffect.mCellCount, 4096);  // changed after the step
    EXPECT_EQ(gHeatEffect.Render(), 1);
    EXPECT_EQ(FramePixels(), ExpectedFrame());
}

INSTANTIATE_TEST_SUITE_P(Stores, FusedFrame, ::testing::Values(StoreChoice::Plain, StoreChoice::Streaming),
                         [](const auto& info) {
                             return std::string(info.param == StoreChoice::Streaming ? "Streaming" : "Plain");
                         });

using StoreCalibration = EffectTest;

// A field too large for the caches is measured both ways once, at its Init, and said so in one
// line; smaller fields and later starts are not measured.
TEST_F(StoreCalibration, OnceForALargeFieldAndLogged)
{
    if (!UsingAvx2Kernels()) GTEST_SKIP() << "only the AVX2 filter streams";
    ASSERT_FALSE(nubilo::effect::LastStoreMeasurement().made) << "nothing large was started before";
    {
        nubilo::test::DebugOutputRecorder output;
        UseDisplay(640, 480);
        EXPECT_FALSE(nubilo::effect::LastStoreMeasurement().made);
        UseDisplay(2048, 2048);  // 4.2 million cells
        ASSERT_TRUE(nubilo::effect::LastStoreMeasurement().made);
        int lines = 0;
        for (const std::string& line : output.calls) lines += line.rfind("Large field stores: ", 0) == 0 ? 1 : 0;
        EXPECT_EQ(lines, 1) << output.All();
        const auto& m = nubilo::effect::LastStoreMeasurement();
        for (const auto* times : {&m.filter, &m.fusedStep}) {
            EXPECT_GT(times->plainSeconds, 0.0);
            EXPECT_GT(times->streamingSeconds, 0.0);
        }
        EXPECT_EQ(nubilo::effect::ChosenStores(), StoreChoice::Measured) << "the forced choices are undone";
    }
    nubilo::test::DebugOutputRecorder output;
    UseDisplay(2048, 2048);
    EXPECT_EQ(output.All().find("Large field stores"), std::string::npos) << "measured once";
    // Whatever was chosen, the frame is the separate passes' frame.
    PenDownAt(0, 5);
    gHeatEffect.Update(kFrameStep);
    gHeatEffect.Render();
    EXPECT_EQ(FramePixels(), ExpectedFrame());
}

}  // namespace
