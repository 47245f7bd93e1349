// WrapToUnit against the unit-step loop it stands for, and where that loop would never end.
#include "effect/wrap_to_unit.h"
#include "tests/support/case_name.h"

#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstdint>
#include <limits>
#include <ostream>
#include <sstream>

using nubilo::effect::WrapToUnit;

namespace {

// The plain definition: whole units off while above 1, then on while below 0.
float UnitStepReference(float v)
{
    while (v > 1.0f) v -= 1.0f;
    while (v < 0.0f) v += 1.0f;
    return v;
}

struct WrapCase {
    float in;
    float out;
};

// Names the case where a test reports its parameter (instead of its raw bytes).
void PrintTo(const WrapCase& c, std::ostream* os) { *os << c.in; }

class WrapTable : public ::testing::TestWithParam<WrapCase> {};

TEST_P(WrapTable, Result)
{
    const float result = WrapToUnit(GetParam().in);
    EXPECT_EQ(std::bit_cast<std::uint32_t>(result), std::bit_cast<std::uint32_t>(GetParam().out))
        << GetParam().in << " gave " << result;
}

constexpr float kInf = std::numeric_limits<float>::infinity();

INSTANTIATE_TEST_SUITE_P(
    Values, WrapTable,
    ::testing::Values(WrapCase{0.0f, 0.0f}, WrapCase{-0.0f, -0.0f}, WrapCase{0.3f, 0.3f}, WrapCase{1.0f, 1.0f},
                      WrapCase{1.5f, 0.5f}, WrapCase{1.25f, 0.25f}, WrapCase{2.0f, 1.0f}, WrapCase{3.0f, 1.0f},
                      WrapCase{-0.25f, 0.75f}, WrapCase{-1.0f, 0.0f}, WrapCase{-2.0f, 0.0f},
                      WrapCase{-1e-10f, 1.0f},  // the last step rounds up to 1, in the loop as here
                      WrapCase{std::numeric_limits<float>::quiet_NaN(), 0.0f},
                      WrapCase{-std::numeric_limits<float>::quiet_NaN(), 0.0f}, WrapCase{kInf, 1.0f},
                      WrapCase{-kInf, 0.0f}, WrapCase{1e30f, 1.0f}, WrapCase{-1e30f, 0.0f},
                      WrapCase{std::numeric_limits<float>::max(), 1.0f},
                      WrapCase{std::numeric_limits<float>::lowest(), 0.0f}, WrapCase{16777216.0f, 1.0f},
                      WrapCase{-16777216.0f, 0.0f}, WrapCase{33554436.0f, 1.0f}),
    [](const auto& info) {
        std::ostringstream value;
        PrintTo(info.param, &value);
        return nubilo::test::CaseName(info.index, value.str());
    });

TEST(WrapToUnit, MatchesTheUnitStepLoopBitForBit)
{
    // A spread of bit patterns over every binade up to 4096, both signs, plus the halves and
    // quarters near the integers where the loop's last step lands on the range's ends.
    const std::uint32_t top = std::bit_cast<std::uint32_t>(4096.0f);
    for (std::uint32_t bits = 0; bits <= top; bits += 997) {
        for (const std::uint32_t sign : {0u, 0x80000000u}) {
            const float v = std::bit_cast<float>(bits | sign);
            ASSERT_EQ(std::bit_cast<std::uint32_t>(WrapToUnit(v)), std::bit_cast<std::uint32_t>(UnitStepReference(v)))
                << v;
        }
    }
    for (int q = -1200; q <= 1200; ++q) {
        for (const float nudge : {0.0f, 1e-7f, -1e-7f}) {
            const float v = static_cast<float>(q) / 4.0f + nudge;
            ASSERT_EQ(std::bit_cast<std::uint32_t>(WrapToUnit(v)), std::bit_cast<std::uint32_t>(UnitStepReference(v)))
                << v;
        }
    }
}

}  // namespace
