/*
 * Compares MapHeatToColour, under each kernel choice, with a plain reference kernel, pixel for
 * pixel. A test fills a heat grid, maps it through a random palette once with the reference and
 * once through Map, and compares the two images. The grid has a border of one cell on each side
 * that the image leaves out, so a 240 x 320 image needs a 242 x 322 grid. The kernel choice
 * outlasts a test, so the fixture sets it before each one and returns it to Fastest afterwards.
 */
#include "effect/colour_mapping.h"

#include "effect/kernel_choice.h"
#include "kernel_choice_printers.h"
#include "tests/support/reference_kernels.h"

#include <gtest/gtest.h>

#include <limits>
#include <random>
#include <vector>

using nubilo::effect::ChooseKernels;
using nubilo::effect::KernelChoice;
using nubilo::effect::MapHeatToColour;
namespace reference = nubilo::test::reference;

namespace {

// Every test runs both kernels.
class ColourMapping : public ::testing::TestWithParam<KernelChoice> {
protected:
    void SetUp() override { ChooseKernels(GetParam()); }
    void TearDown() override { ChooseKernels(KernelChoice::Fastest); }
};

// Distinct entries, so that a wrong index shows.
std::vector<RGB565> RandomPalette(std::mt19937& random)
{
    std::vector<RGB565> palette(256);
    std::uniform_int_distribution<int> colour(0, 0xFFFF);
    for (RGB565& c : palette) c = static_cast<RGB565>(colour(random));
    return palette;
}

// Both grid sides must be at least 2: they are unsigned, and a smaller one would wrap to a huge
// size.
std::vector<RGB565> Map(const std::vector<Fixed12>& field, std::uint32_t gridWidth, std::uint32_t gridHeight,
                        const std::vector<RGB565>& palette)
{
    std::vector<RGB565> out(std::size_t{gridWidth - 2} * (gridHeight - 2));
    MapHeatToColour(field.data(), gridWidth, gridHeight, palette.data(), out.data());
    return out;
}

TEST_P(ColourMapping, MatchesPerPixelReference)
{
    const struct {
        std::uint32_t width, height;  // display pixels
    } sizes[] = {{1, 1}, {2, 7}, {7, 2}, {17, 5}, {31, 3}, {32, 3}, {33, 4}, {63, 2}, {64, 2}, {65, 3}, {240, 320}};
    const struct {
        const char* label;
        Fixed12 low, high;
    } ranges[] = {
        {"palette range", 0, 4200},
        {"either side of zero", -5000, 5000},
        {"near maximum heat", kStylusHeat - 1000, kStylusHeat},
        {"anything", std::numeric_limits<Fixed12>::min(), std::numeric_limits<Fixed12>::max()},
        {"band edges", 4000, 4100},
    };
    std::mt19937 random(99);
    const std::vector<RGB565> palette = RandomPalette(random);
    // Widths on both sides of 32 and 64 cover rows with and without leftover pixels after whole
    // power-of-two groups. The border cells get random heat too, so reading one into the image
    // shows.
    for (const auto& size : sizes) {
        const std::uint32_t gridWidth = size.width + 2;
        const std::uint32_t gridHeight = size.height + 2;
        for (const auto& range : ranges) {
            std::uniform_int_distribution<Fixed12> heat(range.low, range.high);
            std::vector<Fixed12> field(std::size_t{gridWidth} * gridHeight);
            for (Fixed12& v : field) v = heat(random);
            std::vector<RGB565> expected(std::size_t{size.width} * size.height);
            reference::MapHeatToColour(field.data(), gridWidth, gridHeight, palette.data(), expected.data());
            EXPECT_EQ(Map(field, gridWidth, gridHeight, palette), expected)
                << range.label << " " << size.width << "x" << size.height;
        }
    }
}

TEST_P(ColourMapping, FlatStretchesAndSingleOddPixels)
{
    // Whole groups of one colour take a short cut; one different pixel anywhere must end it.
    std::mt19937 random(5);
    const std::vector<RGB565> palette = RandomPalette(random);
    const std::uint32_t gridWidth = 100 + 2;
    const std::uint32_t gridHeight = 3 + 2;
    const Fixed12 flats[] = {0, 32, 33, 2048, 4096, 4097, kStylusHeat, -1};
    for (const Fixed12 flat : flats) {
        for (std::uint32_t odd = 0; odd < 100; odd += 7) {
            std::vector<Fixed12> field(std::size_t{gridWidth} * gridHeight, flat);
            // The odd cell is in the middle image row, at image column odd: for 7 that is cell 2 *
            // 102 + 1 + 7 = 212. The step of 7 puts it at changing places within a group, and its
            // heat always differs from the flat one.
            field[2 * gridWidth + 1 + odd] = flat == 0 ? 4097 : 0;
            std::vector<RGB565> expected(100 * 3);
            reference::MapHeatToColour(field.data(), gridWidth, gridHeight, palette.data(), expected.data());
            EXPECT_EQ(Map(field, gridWidth, gridHeight, palette), expected) << flat << " odd at " << odd;
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Kernels, ColourMapping, ::testing::Values(KernelChoice::Fastest, KernelChoice::Portable),
                         [](const auto& info) { return info.param == KernelChoice::Fastest ? "Fastest" : "Portable"; });

}  // namespace
