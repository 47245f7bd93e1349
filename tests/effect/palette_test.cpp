/*
 * Checks the 256-entry table that turns heat into RGB565, the lookup into it, and the exit
 * button's picture. The first two tests read the palette as the fixture leaves it, with the
 * default tint; later ones rebuild or overwrite mPalette on the shared gHeatEffect before they
 * look at it. Expected colours come from ExpectedEntry, a second statement of the formula, and
 * from literal values that would expose a mistake made in both.
 */
#include "effect_fixture.h"

#include <cmath>

namespace {

using PaletteTest = EffectTest;

// The palette's formula, written out independently: sine bands in single precision, the last
// entry a flat tint capped at 0.4, channels truncated and combined without masking.
RGB565 ExpectedEntry(int i, float tintR, float tintG, float tintB)
{
    // The angle is rounded to float before the double sine, and the sine is rounded to float
    // again. Keep both roundings: the channels are truncated later, so a difference in the last
    // bit can shift a channel by one.
    const float s = static_cast<float>(std::sin(static_cast<double>(static_cast<float>(i) * 0.4f)));
    float v[3] = {s * tintR, s * tintG, s * tintB};
    const float tints[3] = {tintR, tintG, tintB};
    for (int k = 0; k < 3; ++k) {
        // Negative half-waves turn black, as in entries 8 to 15, whose angles run from 3.2 to 6.0.
        // This has to precede the conversion to unsigned, which is undefined for a float of -1 or
        // less.
        if (v[k] <= 0.0f) v[k] = 0.0f;
        // Entry 255 ignores the sine. The default tint (1, 1, 0) gives 0.4, 0.4, 0, so red 12,
        // green 25 and blue 0 pack to 0x6320.
        if (i == 255) v[k] = tints[k] <= 0.4f ? tints[k] : 0.4f;
    }
    const auto red = static_cast<unsigned>(v[0] * 31.0f);
    const auto green = static_cast<unsigned>(v[1] * 63.0f);
    const auto blue = static_cast<unsigned>(v[2] * 31.0f);
    return static_cast<RGB565>((red << 11) | (green << 5) | blue);
}

TEST_F(PaletteTest, DefaultTintFollowsTheBandFormula)
{
    for (int i = 0; i < 256; ++i) EXPECT_EQ(gHeatEffect.mPalette[i], ExpectedEntry(i, 1.0f, 1.0f, 0.0f)) << i;
}

TEST_F(PaletteTest, DefaultTintTellingEntries)
{
    // These literals do not pass through ExpectedEntry. Entry 1 has the sine 0.389: red 12.07 and
    // green 24.5 truncate to 12 and 24, which is 0x6300.
    const struct {
        int index;
        RGB565 colour;
    } cases[] = {
        {0, 0x0000},  {1, 0x6300},  {2, 0xB5A0},  {3, 0xE740},   {4, 0xF7C0},   {5, 0xE720},
        {6, 0xA540},  {7, 0x52A0},  {8, 0x0000},  {9, 0x0000},   {10, 0x0000},  {11, 0x0000},
        {12, 0x0000}, {13, 0x0000}, {14, 0x0000}, {15, 0x0000},  {16, 0x18E0},  {127, 0x7C00},
        {255, 0x6320},
    };
    for (const auto& c : cases) EXPECT_EQ(gHeatEffect.mPalette[c.index], c.colour) << c.index;
}

TEST_F(PaletteTest, TintsLimitTheirChannels)
{
    const struct {
        float r, g, b;
    } tints[] = {{1.0f, 1.0f, 1.0f}, {0.0f, 0.5f, 1.0f}, {0.3f, 0.0f, 0.7f}, {0.0f, 0.0f, 0.0f}};
    for (const auto& t : tints) {
        gHeatEffect.BuildPalette(t.r, t.g, t.b);
        for (int i = 0; i < 256; ++i) {
            const RGB565 c = gHeatEffect.mPalette[i];
            EXPECT_EQ(c, ExpectedEntry(i, t.r, t.g, t.b)) << i;
            if (t.r == 0.0f) {
                EXPECT_EQ(c & 0xF800, 0) << i;
            }
            if (t.g == 0.0f) {
                EXPECT_EQ(c & 0x07E0, 0) << i;
            }
            if (t.b == 0.0f) {
                EXPECT_EQ(c & 0x001F, 0) << i;
            }
        }
        EXPECT_EQ(gHeatEffect.mPalette[0], 0) << "the sine of 0 is black for every tint";
    }
}

TEST_F(PaletteTest, TintsOutsideTheUnitRangeStayDefined)
{
    // Configured tints are brought into 0..1 before they arrive; others must still convert safely:
    // NaN gives no colour, a huge tint saturates its channel (and, unmasked, the whole entry).
    gHeatEffect.BuildPalette(std::nanf(""), 0.0f, 0.0f);
    // Stops before 255, because the NaN tint ends up at the 0.4 cap there: 0.4 * 31 truncates to
    // 12.
    for (int i = 0; i < 255; ++i) EXPECT_EQ(gHeatEffect.mPalette[i], 0) << i;
    EXPECT_EQ(gHeatEffect.mPalette[255], 12 << 11);
    gHeatEffect.BuildPalette(0.0f, 0.0f, 1e30f);
    EXPECT_EQ(gHeatEffect.mPalette[1], 0xFFFF);
    // The sine of 4.0 is negative, so even the huge tint stays black here.
    EXPECT_EQ(gHeatEffect.mPalette[10], 0);
    EXPECT_EQ(gHeatEffect.mPalette[255], 12);
}

TEST_F(PaletteTest, HeatSelectsEntries)
{
    // With each entry holding its own index, the colour returned is the index chosen. The cases
    // fit (heat - 1) / 32 for heats 1 to 4096, so 64 gives 1 and 65 gives 2; anything hotter jumps
    // to 255, and zero or less gives 0.
    for (int i = 0; i < 256; ++i) gHeatEffect.mPalette[i] = static_cast<RGB565>(i);
    const struct {
        Fixed12 heat;
        RGB565 entry;
    } cases[] = {
        {0, 0},     {32, 0},    {33, 1},          {64, 1},      {65, 2},
        {4096, 127}, {4097, 255}, {kStylusHeat, 255}, {INT32_MAX, 255},
        {-1, 0},    {-4096, 0}, {-4097, 0},      {INT32_MIN, 0},
    };
    for (const auto& c : cases) EXPECT_EQ(gHeatEffect.ColourForHeight(c.heat), c.entry) << c.heat;
}

TEST_F(PaletteTest, ExitButtonIsTheMaskInTheButtonColour)
{
    const char* rows[16] = {
        "################", "###..........###", "#.##........##.#", "#..##......##..#",
        "#...##....##...#", "#....##..##....#", "#.....#.##.....#", "#.....###......#",
        "#.....###......#", "#.....####.....#", "#....##..##....#", "#...##....##...#",
        "#..##......##..#", "#.##........##.#", "###..........###", "################",
    };
    // A colour other than the mask's own 0x00FF, so that a plain copy of the mask would fail.
    gHeatEffect.mExitButtonColour = 0xF81F;
    gHeatEffect.BuildExitButtonImage();
    for (int r = 0; r < 16; ++r) {
        for (int c = 0; c < 16; ++c) {
            const bool set = rows[r][c] == '#';
            EXPECT_EQ(kExitButtonMask[r * 16 + c], set ? 0x00FF : 0) << r << "," << c;
            EXPECT_EQ(gHeatEffect.mExitButtonImage[r * 16 + c], set ? 0xF81F : 0) << r << "," << c;
        }
    }
}

}  // namespace
