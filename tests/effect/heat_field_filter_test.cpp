/*
 * Checks FilterHeatField against grids worked out by hand and against a separate reference
 * version, once for each kernel. An interior cell becomes (sum of its 3x3 >> 5) * 3; border cells
 * count as sources but are written as 0. The kernel is a global setting, not an argument, so the
 * fixture picks it before the Filter helper runs the call with its own destination and scratch
 * row.
 */
#include "effect/heat_field_filter.h"

#include "effect/heat_effect.h"
#include "effect/kernel_choice.h"
#include "kernel_choice_printers.h"
#include "tests/support/reference_kernels.h"

#include <gtest/gtest.h>

#include <random>
#include <vector>

using nubilo::effect::ChooseKernels;
using nubilo::effect::FilterHeatField;
using nubilo::effect::FilterScratchSize;
using nubilo::effect::KernelChoice;
namespace reference = nubilo::test::reference;

namespace {

struct Cell {
    std::uint32_t column, row;
    Fixed12 value;
};

// Every test runs both kernels.
class HeatFieldFilter : public ::testing::TestWithParam<KernelChoice> {
protected:
    void SetUp() override { ChooseKernels(GetParam()); }
    // The choice outlives the test, so Fastest is put back for whatever runs next.
    void TearDown() override { ChooseKernels(KernelChoice::Fastest); }
};

std::vector<Fixed12> Filter(const std::vector<Fixed12>& src, std::uint32_t width, std::uint32_t height)
{
    // No filtered value in these tests is negative, so a skipped cell cannot pass for a result.
    std::vector<Fixed12> dst(src.size(), -7);  // every cell must be written
    std::vector<std::uint32_t> row(FilterScratchSize(width));
    FilterHeatField(src.data(), dst.data(), width, height, row.data());
    return dst;
}

// Nine cells of 3 make 27, which shifts to 0. Nine of 4 make 36, which shifts to 1 and gives 3;
// nine of 10 make 90, giving 2 * 3 = 6. Border heat of 3200 gives 100 * 3 = 300.
TEST_P(HeatFieldFilter, SmallGrids)
{
    const struct {
        const char* label;
        std::uint32_t width, height;
        Fixed12 fill;  // every src cell, border included
        std::vector<Cell> src;
        Fixed12 interior;  // expected in every interior cell not listed below
        std::vector<Cell> dst;
    } cases[] = {
        {"single hot cell spreads over its 3x3",
         7, 7, 0, {{3, 3, kStylusHeat}}, 0,
         {{2, 2, 768000}, {3, 2, 768000}, {4, 2, 768000}, {2, 3, 768000}, {3, 3, 768000},
          {4, 3, 768000}, {2, 4, 768000}, {3, 4, 768000}, {4, 4, 768000}}},
        {"uniform 3 fades out", 6, 5, 3, {}, 0, {}},
        {"uniform 4 becomes 3", 6, 5, 4, {}, 3, {}},
        {"uniform 10 becomes 6", 6, 5, 10, {}, 6, {}},
        {"one-pixel display sums all nine",
         3, 3, 0,
         {{0, 0, 100}, {1, 0, 200}, {2, 0, 300}, {0, 1, 400}, {1, 1, 500}, {2, 1, 600}, {0, 2, 700}, {1, 2, 800},
          {2, 2, 900}},
         (4500 >> 5) * 3, {}},
        {"heat on the top border raises row 1 only", 5, 4, 0, {{2, 0, 3200}}, 0,
         {{1, 1, 300}, {2, 1, 300}, {3, 1, 300}}},
        {"heat on the left border feeds the interior", 4, 5, 0, {{0, 2, kStylusHeat}}, 0,
         {{1, 1, 768000}, {1, 2, 768000}, {1, 3, 768000}}},
        {"no interior: a 2-wide grid is all border", 2, 5, 9000, {}, 0, {}},
        {"no interior: a 2-high grid is all border", 5, 2, 9000, {}, 0, {}},
    };
    for (const auto& c : cases) {
        std::vector<Fixed12> src(static_cast<std::size_t>(c.width) * c.height, c.fill);
        for (const Cell& s : c.src) src[s.row * c.width + s.column] = s.value;
        std::vector<Fixed12> expected(src.size(), 0);
        // With a width or height of 2, 1 + 1 < 2 fails at once and expected stays all 0.
        for (std::uint32_t r = 1; r + 1 < c.height; ++r)
            for (std::uint32_t col = 1; col + 1 < c.width; ++col) expected[r * c.width + col] = c.interior;
        for (const Cell& d : c.dst) expected[d.row * c.width + d.column] = d.value;
        EXPECT_EQ(Filter(src, c.width, c.height), expected) << c.label;
    }
}

TEST_P(HeatFieldFilter, MatchesNineLoadReferenceOnRandomFields)
{
    // Borders are included, so widths 17, 18 and 19 leave 15, 16 and 17 interior cells, and 65 and
    // 66 leave 63 and 64. Around such widths a kernel that works on groups of cells must get its
    // leftover cells right. 242 x 322 is a 240 x 320 display.
    const struct {
        std::uint32_t width, height;
    } sizes[] = {{3, 3},   {2, 2},  {2, 9},  {9, 2},  {1, 6},  {6, 1},  {4, 11},  {11, 4},   {9, 5},
                 {10, 5},  {17, 6}, {18, 4}, {19, 7}, {25, 5}, {26, 9}, {33, 5},  {64, 6},   {65, 7},
                 {66, 3},  {97, 4}, {242, 322}};
    std::mt19937 random(12345);
    const struct {
        const char* label;
        // Small heat exercises the rounding: a sum is at most 9 * 40 = 360, so the shift leaves 0
        // to 11.
        Fixed12 low, high;
    } ranges[] = {{"any heat", 0, kStylusHeat}, {"near maximum", kStylusHeat - 1000, kStylusHeat}, {"small", 0, 40}};
    for (const auto& size : sizes) {
        for (const auto& range : ranges) {
            std::uniform_int_distribution<Fixed12> heat(range.low, range.high);
            std::vector<Fixed12> src(static_cast<std::size_t>(size.width) * size.height);
            for (Fixed12& v : src) v = heat(random);
            std::vector<Fixed12> expected(src.size(), -7);
            reference::FilterHeatField(src.data(), expected.data(), size.width, size.height);
            EXPECT_EQ(Filter(src, size.width, size.height), expected)
                << range.label << " " << size.width << "x" << size.height;
        }
    }
}

TEST_P(HeatFieldFilter, MatchesReferenceOnAFieldTooLargeForTheCaches)
{
    // Large fields take the streamed path; an odd width puts every row at another alignment.
    constexpr std::uint32_t width = 2051;
    // At four bytes a cell, each of the two fields takes about 16.8 MB.
    constexpr std::uint32_t height = 2050;
    std::mt19937 random(7);
    std::uniform_int_distribution<Fixed12> heat(0, kStylusHeat);
    std::vector<Fixed12> src(static_cast<std::size_t>(width) * height);
    for (Fixed12& v : src) v = heat(random);
    std::vector<Fixed12> expected(src.size(), -7);
    reference::FilterHeatField(src.data(), expected.data(), width, height);
    EXPECT_TRUE(Filter(src, width, height) == expected);
}

TEST_P(HeatFieldFilter, SumsWrapWithoutFault)
{
    // Not a state the effect reaches; the filter must still give the wrapped result, not trap.
    const std::vector<Fixed12> src(5 * 5, INT32_MAX);
    // Nine times INT32_MAX is 19327352823, which wraps to 2147483639 in 32 bits and filters to
    // 201326589. Signed overflow is undefined in C++, so the sums have to be made in unsigned
    // arithmetic.
    std::vector<Fixed12> expected(src.size());
    reference::FilterHeatField(src.data(), expected.data(), 5, 5);
    EXPECT_EQ(Filter(src, 5, 5), expected);
}

// A further KernelChoice needs its own name here: everything but Fastest comes out as Portable,
// and gtest rejects duplicate names.
INSTANTIATE_TEST_SUITE_P(Kernels, HeatFieldFilter, ::testing::Values(KernelChoice::Fastest, KernelChoice::Portable),
                         [](const auto& info) { return info.param == KernelChoice::Fastest ? "Fastest" : "Portable"; });

}  // namespace
