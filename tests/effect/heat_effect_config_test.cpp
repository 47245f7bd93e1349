// The effect's configuration: which file elements change which settings.
#include "effect/heat_effect.h"
#include "effect/particle_system.h"
#include "platform/display_support.h"
#include "tests/support/fake_executable_dir.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <memory>
#include <optional>
#include <ostream>
#include <string>
#include <utility>

namespace {

using nubilo::test::FakeExecutableDir;
using nubilo::test::kConfigName;

struct Tint {
    float r, g, b;
};

// Init's particle defaults, as they stand when the file is read.
void SetParticleDefaults(cParticleSystem& system)
{
    // The second number kept is the sum of the two handed in: 200 and 600 are stored as 200 and
    // 800.
    system.SetSpeedRange(200, 600);
    system.SetEmissionRate(200.0f);
}

// One document and the state it must leave behind. An empty optional means that the defaults from
// SetParticleDefaults have to survive the load.
struct ConfigCase {
    const char* label;
    const char* document;
    Tint tint;
    // Five bits of red, six of green, five of blue: three halves give 15, 31 and 15, which is
    // 0x7BEF.
    RGB565 exitButtonColour;
    std::optional<float> emissionRate;                               // handed on, if at all
    // Speeds take effect only as a pair: minSpeed='50' without a maxSpeed leaves 200 and 600 in
    // force, and so does maxSpeed alone.
    std::optional<std::pair<std::uint32_t, std::uint32_t>> speeds;  // handed on, if at all
};

// Names the case where a test reports its parameter (instead of its raw bytes).
void PrintTo(const ConfigCase& c, std::ostream* os) { *os << c.label; }

class Document : public ::testing::TestWithParam<ConfigCase> {};

// Loads one document into a new effect, then compares the particle system with a second one that
// received only the expected calls. The table therefore need not spell out the interval for rates
// such as 1e-40 or NaN.
TEST_P(Document, SetsTintButtonColourAndParticleSettings)
{
    const ConfigCase& c = GetParam();
    FakeExecutableDir dir;
    dir.Write(c.document);
    // gParticleSystem is global and keeps what the previous case loaded. Without this reset, a
    // case that expects no call would see that case's rate and speeds.
    SetParticleDefaults(gParticleSystem);
    auto effect = std::make_unique<cHeatEffect>();
    EXPECT_EQ(effect->Load(kConfigName), 1) << (dir.Lines().empty() ? "" : dir.Lines().front());

    EXPECT_EQ(effect->mTintR, c.tint.r);
    EXPECT_EQ(effect->mTintG, c.tint.g);
    EXPECT_EQ(effect->mTintB, c.tint.b);
    EXPECT_EQ(effect->mExitButtonColour, c.exitButtonColour) << std::hex << effect->mExitButtonColour;

    // The particle system must hold what the expected calls alone make of the defaults.
    auto expected = std::make_unique<cParticleSystem>();
    SetParticleDefaults(*expected);
    if (c.emissionRate) expected->SetEmissionRate(*c.emissionRate);
    if (c.speeds) expected->SetSpeedRange(c.speeds->first, c.speeds->second);
    EXPECT_EQ(gParticleSystem.mEmitInterval, expected->mEmitInterval);
    EXPECT_EQ(gParticleSystem.mMinSpeed, expected->mMinSpeed);
    EXPECT_EQ(gParticleSystem.mSpeedRange, expected->mSpeedRange);
}

constexpr Tint kDefaultTint{1.0f, 1.0f, 0.0f};
// Green 7 of 63 and blue 31 of 31. It stands only while the document has no exit_button, since
// even one without attributes gives 0x07E0.
constexpr RGB565 kDefaultButton = 0x00FF;

INSTANTIATE_TEST_SUITE_P(
    Elements, Document,
    ::testing::Values(
        ConfigCase{"root_only", "<config/>", kDefaultTint, kDefaultButton, {}, {}},
        ConfigCase{"exit_button_without_attributes", "<c><exit_button/></c>", kDefaultTint, 0x07E0, {}, {}},
        ConfigCase{"exit_button_halves", "<c><exit_button r='0.5' g='0.5' b='0.5'/></c>", kDefaultTint, 0x7BEF, {}, {}},
        ConfigCase{"red_1_5_wraps_to_15", "<c><exit_button r='1.5'/></c>", kDefaultTint, 15 << 11 | 0x07E0, {}, {}},
        ConfigCase{"red_2_0_stays_full", "<c><exit_button r='2.0'/></c>", kDefaultTint, 31 << 11 | 0x07E0, {}, {}},
        ConfigCase{"red_minus_quarter_is_23", "<c><exit_button r='-0.25'/></c>", kDefaultTint, 23 << 11 | 0x07E0, {}, {}},
        ConfigCase{"example_document",
                   "<settings><particle r='1.0' g='0.5' b='0' emissionRate='150' minSpeed='100' maxSpeed='500'/>"
                   "<exit_button r='1' g='1' b='1'/></settings>",
                   {1.0f, 0.5f, 0.0f}, 0xFFFF, 150.0f, std::pair{100u, 500u}},
        ConfigCase{"names_in_any_case_at_any_depth",
                   "<ROOT><a><b><PARTICLE R='0.25' EmissionRATE='100' MINSPEED='1' maxspeed='2'/></b></a>"
                   "<Exit_Button G='0' B='1'/></ROOT>",
                   {0.25f, 1.0f, 0.0f}, 0x001F, 100.0f, std::pair{1u, 2u}},
        ConfigCase{"repeated_elements_apply_in_order",
                   "<c><particle g='0.25' emissionRate='50'/><particle r='1.25' b='0.5' emissionRate='400'/>"
                   "<exit_button r='1'/><exit_button b='1'/></c>",
                   {0.25f, 0.25f, 0.5f}, 0x07FF, 400.0f, {}},
        ConfigCase{"particle_g_only", "<c><particle g='0.25'/></c>", {1.0f, 0.25f, 0.0f}, kDefaultButton, {}, {}},
        ConfigCase{"min_speed_without_max", "<c><particle minSpeed='50'/></c>", kDefaultTint, kDefaultButton, {}, {}},
        ConfigCase{"max_speed_without_min", "<c><particle maxSpeed='50'/></c>", kDefaultTint, kDefaultButton, {}, {}},
        ConfigCase{"text_values_read_as_zero",
                   "<c><particle r='red' emissionRate='lots' minSpeed='fast' maxSpeed='slow'/>"
                   "<exit_button r='x' g='y' b='z'/></c>",
                   {0.0f, 1.0f, 0.0f}, 0x0000, 0.0f, std::pair{0u, 0u}},
        ConfigCase{"particles_and_exit_are_other_names", "<c><particles r='0'/><exit r='1'/><Particle_/></c>",
                   kDefaultTint, kDefaultButton, {}, {}},
        ConfigCase{"enabled_changes_nothing", "<c><particle enabled='0'/><exit_button enabled='false'/></c>",
                   kDefaultTint, 0x07E0, {}, {}},
        ConfigCase{"non_finite_and_huge_colours",
                   "<c><particle r='nan' g='inf' b='-1e39'/><exit_button r='1e30' g='-inf' b='nan'/></c>",
                   {0.0f, 1.0f, 0.0f}, 0xF800, {}, {}},
        ConfigCase{"out_of_range_rates_and_speeds",
                   "<c><particle emissionRate='1e-40' minSpeed='99999999999' maxSpeed='-1'/></c>", kDefaultTint,
                   kDefaultButton, 1e-40f, std::pair{1215752191u, 4294967295u}},
        ConfigCase{"negative_and_nan_rates", "<c><particle emissionRate='-5'/><particle emissionRate='nan'/></c>",
                   kDefaultTint, kDefaultButton, std::nanf(""), {}}),
    [](const auto& info) { return std::string(info.param.label); });

class EffectInit : public ::testing::Test {
protected:
    void SetUp() override
    {
        mSavedProps = gDisplayProps;
        // Two bytes a pixel and 32 a row, which is exactly 16 pixels, in the 565 layout.
        gDisplayProps = GXDisplayProperties{16, 20, 2, 32, 16, kfDirect | kfDirect565};
    }
    void TearDown() override { gDisplayProps = mSavedProps; }

    // Palette and button image of an effect built with the given values, nothing loaded.
    static std::unique_ptr<cHeatEffect> BuiltWith(Tint tint, RGB565 button)
    {
        auto built = std::make_unique<cHeatEffect>();
        // BuildExitButtonImage takes no arguments, so the colour has to be in the field before the
        // call.
        built->mExitButtonColour = button;
        built->BuildPalette(tint.r, tint.g, tint.b);
        built->BuildExitButtonImage();
        return built;
    }
    static void ExpectBuiltFrom(const cHeatEffect& effect, Tint tint, RGB565 button)
    {
        // BuiltWith passes the tint to BuildPalette and does not fill the tint fields itself, so
        // only the two built arrays are compared.
        const auto expected = BuiltWith(tint, button);
        EXPECT_TRUE(std::equal(std::begin(effect.mPalette), std::end(effect.mPalette), std::begin(expected->mPalette)));
        EXPECT_TRUE(std::equal(std::begin(effect.mExitButtonImage), std::end(effect.mExitButtonImage),
                               std::begin(expected->mExitButtonImage)));
    }

    GXDisplayProperties mSavedProps{};
};

// Tint 1, 1, 0; button 0x00FF; 200 particles a second (interval 20); speeds 200 and 600 (stored 200, 800).
void ExpectDefaultSettings(const cHeatEffect& effect)
{
    EXPECT_EQ(effect.mTintR, 1.0f);
    EXPECT_EQ(effect.mTintG, 1.0f);
    EXPECT_EQ(effect.mTintB, 0.0f);
    EXPECT_EQ(effect.mExitButtonColour, 0x00FF);
    EXPECT_EQ(gParticleSystem.mEmitInterval, 20);
    EXPECT_EQ(gParticleSystem.mMinSpeed, 200u);
    EXPECT_EQ(gParticleSystem.mSpeedRange, 800u);
}

TEST_F(EffectInit, WithoutTheFileTheDefaultsStand)
{
    FakeExecutableDir dir;
    // Values unlike the defaults, so the check below passes only if Init sets them itself.
    gParticleSystem.SetSpeedRange(1, 2);
    gParticleSystem.SetEmissionRate(1.0f);
    auto effect = std::make_unique<cHeatEffect>();
    effect->Init();
    EXPECT_EQ(dir.Lines(), std::vector<std::string>{"File not found Nubilo_Config.txt\n"});
    ExpectDefaultSettings(*effect);
    ExpectBuiltFrom(*effect, kDefaultTint, kDefaultButton);
}

// Init has to read the file before it builds. The palette must come from the adjusted colours,
// where 1.25 has become 0.25 and 2 has become 1.
TEST_F(EffectInit, PaletteAndButtonAreBuiltFromTheLoadedValues)
{
    FakeExecutableDir dir;
    dir.Write("<c><particle r='1.25' g='0.5' b='2'/><exit_button r='1' g='0' b='0'/></c>");
    auto effect = std::make_unique<cHeatEffect>();
    effect->Init();
    EXPECT_TRUE(dir.Lines().empty());
    EXPECT_EQ(effect->mTintR, 0.25f);
    ExpectBuiltFrom(*effect, {0.25f, 0.5f, 1.0f}, 0xF800);
}

// Elements are applied as they are read, so a tag that breaks off later undoes nothing, and Init
// still builds palette and button from what it has.
TEST_F(EffectInit, SettingsBeforeAParseErrorStay)
{
    FakeExecutableDir dir;
    dir.Write("<c><particle g='0.5' minSpeed='10' maxSpeed='20'/><exit_button r='1'/><broken</c>");
    auto effect = std::make_unique<cHeatEffect>();
    effect->Init();
    ASSERT_EQ(dir.Lines().size(), 1u);
    // rfind from position 0 can match only at the start, so this is a prefix test and leaves the
    // rest of the message open.
    EXPECT_EQ(dir.Lines()[0].rfind("Error ", 0), 0u) << dir.Lines()[0];
    EXPECT_EQ(effect->mTintG, 0.5f);
    EXPECT_EQ(gParticleSystem.mMinSpeed, 10u);
    EXPECT_EQ(gParticleSystem.mSpeedRange, 30u);
    // Green is full by default in an exit_button, so r='1' alone gives 0xF800 | 0x07E0 = 0xFFE0.
    ExpectBuiltFrom(*effect, {1.0f, 0.5f, 0.0f}, 0xFFE0);
}

// The example file shipped at the top of the tree spells out the defaults.
TEST_F(EffectInit, ShippedExampleHoldsTheDefaults)
{
    FakeExecutableDir dir;
    // The real file is read, so a value edited there fails here unless ExpectDefaultSettings
    // changes with it.
    std::filesystem::copy_file(std::filesystem::path(NUBILO_SOURCE_DIR) / kConfigName, dir.Path() / kConfigName);
    gParticleSystem.SetSpeedRange(1, 2);
    gParticleSystem.SetEmissionRate(1.0f);
    auto effect = std::make_unique<cHeatEffect>();
    effect->Init();
    // gtest evaluates the streamed message only on failure, and then there is a first line for
    // front() to return.
    EXPECT_TRUE(dir.Lines().empty()) << dir.Lines().front();
    ExpectDefaultSettings(*effect);
}

}  // namespace
