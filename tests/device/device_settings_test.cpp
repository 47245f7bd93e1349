/*
 * Checks how environment variables and command-line options become a DeviceSettings, or a one-line
 * error when a value is refused. Most tests are tables of cases: each fills the global map
 * gEnvironment, calls the loader with Lookup as its window on that map, and compares the resulting
 * fields or the exact message. A device table of the real headless device and a fake window stands
 * in for the program's own, so no window is opened. The fake's probe works through two globals,
 * which a test must set before loading and put back afterwards. Later tests cover changing the
 * screen size after loading, reading input scripts from files, and options laid over variables.
 */
#include "device/device_settings.h"

#include "tests/support/scratch_dir.h"

#include <gtest/gtest.h>

#include <fstream>
#include <map>
#include <string>

namespace {

using nubilo::device::ClockKind;
using nubilo::device::DeviceKind;
using nubilo::device::DeviceSettings;
using nubilo::device::EnvLookup;
using nubilo::device::kHeadlessDevice;
using nubilo::device::LoadDeviceSettings;

// The environment of one case; LoadDeviceSettings takes a plain function, so it is global.
std::map<std::string, std::string> gEnvironment;
// Gives null for a name that is not in the map and an empty string for one set to nothing, so
// cases can tell the two apart. The pointer leads into the map's own string and is good only until
// gEnvironment is next assigned.
const char* Lookup(const char* name)
{
    const auto it = gEnvironment.find(name);
    return it == gEnvironment.end() ? nullptr : it->second.c_str();
}
// What Probe answers. It starts false, so a case that names no device gets the table's first,
// headless.
bool gProbeAnswer = false;
// Counts the calls to Probe, so that a test can show the window was not asked when a device was
// named.
int gProbeCalls = 0;
bool Probe(EnvLookup)
{
    ++gProbeCalls;
    return gProbeAnswer;
}
// Fills the opening slot of the fake devices. These tests stop at the loaded settings, so no
// backend is needed.
std::unique_ptr<nubilo::platform::DeviceBackend> NeverOpens(const DeviceSettings&, std::string&) { return nullptr; }
// Marks the window as a device that can be asked for a desktop size, though the answer here is
// failure. The desktop cases still load, so loading must only note the divisor and leave the real
// size for later.
bool NoDesktopSize(std::uint32_t&, std::uint32_t&, std::string&) { return false; }

// The desktop's table with a window that asks Probe whether it is the default.
const DeviceKind kWindow{"window", &Probe, &NeverOpens, ClockKind::Real, &NoDesktopSize, true};
// The order matters: headless comes first and is therefore the fallback when the window does not
// ask to be the default. It also sets the order of names in messages, as in "must be headless or
// window".
const DeviceKind* const kDevices[] = {&kHeadlessDevice, &kWindow};
// Settings point at an entry of the table, so the tests compare addresses, not names.
const DeviceKind* const kHeadless = &kHeadlessDevice;
const DeviceKind* const kWindowKind = &kWindow;

// Loads with the usual two-device table. A test that needs another table calls LoadDeviceSettings
// itself.
bool Load(const std::map<std::string, std::string>& environment, DeviceSettings& settings, std::string& error)
{
    // Replaces the whole map, so nothing set by an earlier case leaks into this one. It also ends
    // the life of strings Lookup handed out before, so loaded settings have to hold their own
    // text: the option test still reads byVariable after the map has changed.
    gEnvironment = environment;
    return LoadDeviceSettings(Lookup, kDevices, settings, error);
}

// One environment that must load, with the settings expected from it; the label tells which case
// failed.
struct GoodCase {
    const char* label;
    std::map<std::string, std::string> environment;
    // In order: width, height, bytes from one pixel to the next across, bytes from one row to the
    // next down, bits per pixel, format flags. For 240 x 320 in rgb565 that is 2 bytes across, 240
    // * 2 = 480 bytes down and 16 bits.
    GXDisplayProperties display;
    const DeviceKind* device;
    ClockKind clock;
    // Stays 0 when no zoom was given, which keeps "not chosen" apart from a chosen 1.
    int zoom;
};

TEST(DeviceSettings, GoodValues)
{
    constexpr std::uint32_t k565 = kfDirect | kfDirect565;
    // The two largest screens sit exactly on the pixel limit: 8192 * 4050 and 7680 * 4320 are both
    // 33177600. In landscape the memory rows run along the height, so at 320 x 240 a packed row is
    // 240 * 2 = 480 bytes: one pixel right adds 480 and one pixel down subtracts 2. A given pitch
    // then replaces the 480, not the -2. Words are matched whatever their case, and without
    // NUBILO_CLOCK the clock is the one the device brings.
    const GoodCase cases[] = {
        {"nothing set", {}, {240, 320, 2, 480, 16, k565}, kHeadless, ClockKind::Virtual, 0},
        {"empty values are unset", {{"NUBILO_SCREEN", ""}, {"NUBILO_DEVICE", ""}, {"NUBILO_ZOOM", ""}},
         {240, 320, 2, 480, 16, k565}, kHeadless, ClockKind::Virtual, 0},
        {"screen", {{"NUBILO_SCREEN", "320x240"}}, {320, 240, 2, 640, 16, k565}, kHeadless,
         ClockKind::Virtual, 0},
        {"screen 1x1", {{"NUBILO_SCREEN", "1x1"}}, {1, 1, 2, 2, 16, k565}, kHeadless, ClockKind::Virtual, 0},
        {"screen largest side", {{"NUBILO_SCREEN", "8192x4050"}}, {8192, 4050, 2, 16384, 16, k565},
         kHeadless, ClockKind::Virtual, 0},
        {"screen most pixels", {{"NUBILO_SCREEN", "7680x4320"}}, {7680, 4320, 2, 15360, 16, k565},
         kHeadless, ClockKind::Virtual, 0},
        {"format upper case", {{"NUBILO_PIXEL_FORMAT", "RGB565"}}, {240, 320, 2, 480, 16, k565}, kHeadless,
         ClockKind::Virtual, 0},
        {"rgb555", {{"NUBILO_PIXEL_FORMAT", "rgb555"}}, {240, 320, 2, 480, 16, kfDirect | kfDirect555},
         kHeadless, ClockKind::Virtual, 0},
        {"rgb888", {{"NUBILO_PIXEL_FORMAT", "rgb888"}}, {240, 320, 3, 720, 24, kfDirect | kfDirect888},
         kHeadless, ClockKind::Virtual, 0},
        {"palette8", {{"NUBILO_PIXEL_FORMAT", "Palette8"}}, {240, 320, 1, 240, 8, kfPalette}, kHeadless,
         ClockKind::Virtual, 0},
        {"row pitch", {{"NUBILO_PIXEL_FORMAT", "rgb565,pitch=512"}}, {240, 320, 2, 512, 16, k565},
         kHeadless, ClockKind::Virtual, 0},
        {"packed pitch given", {{"NUBILO_PIXEL_FORMAT", "rgb565,pitch=480"}}, {240, 320, 2, 480, 16, k565},
         kHeadless, ClockKind::Virtual, 0},
        {"landscape", {{"NUBILO_SCREEN", "320x240"}, {"NUBILO_PIXEL_FORMAT", "rgb565,landscape"}},
         {320, 240, 480, -2, 16, k565 | kfLandscape}, kHeadless, ClockKind::Virtual, 0},
        {"landscape with pitch", {{"NUBILO_PIXEL_FORMAT", "rgb565,Landscape,PITCH=1024"}},
         {240, 320, 1024, -2, 16, k565 | kfLandscape}, kHeadless, ClockKind::Virtual, 0},
        {"pitch follows the screen", {{"NUBILO_SCREEN", "100x50"}, {"NUBILO_PIXEL_FORMAT", "rgb888"}},
         {100, 50, 3, 300, 24, kfDirect | kfDirect888}, kHeadless, ClockKind::Virtual, 0},
        {"zoom", {{"NUBILO_ZOOM", "3"}}, {240, 320, 2, 480, 16, k565}, kHeadless, ClockKind::Virtual, 3},
        {"zoom 16", {{"NUBILO_ZOOM", "16"}}, {240, 320, 2, 480, 16, k565}, kHeadless, ClockKind::Virtual,
         16},
        {"real clock", {{"NUBILO_CLOCK", "real"}}, {240, 320, 2, 480, 16, k565}, kHeadless, ClockKind::Real,
         0},
        {"window device", {{"NUBILO_DEVICE", "window"}}, {240, 320, 2, 480, 16, k565}, kWindowKind,
         ClockKind::Real, 0},
        {"window with virtual clock", {{"NUBILO_DEVICE", "Window"}, {"NUBILO_CLOCK", "VIRTUAL"}},
         {240, 320, 2, 480, 16, k565}, kWindowKind, ClockKind::Virtual, 0},
        {"headless despite a display", {{"NUBILO_DEVICE", "headless"}, {"DISPLAY", ":0"}},
         {240, 320, 2, 480, 16, k565}, kHeadless, ClockKind::Virtual, 0},
    };
    for (const auto& c : cases) {
        DeviceSettings s;
        std::string error;
        // A failed load ends the test here, since the fields compared below would mean nothing;
        // the later checks carry on after a mismatch so that one run shows each wrong field.
        ASSERT_TRUE(Load(c.environment, s, error)) << c.label << ": " << error;
        EXPECT_EQ(s.display.cxWidth, c.display.cxWidth) << c.label;
        EXPECT_EQ(s.display.cyHeight, c.display.cyHeight) << c.label;
        EXPECT_EQ(s.display.cbxPitch, c.display.cbxPitch) << c.label;
        EXPECT_EQ(s.display.cbyPitch, c.display.cbyPitch) << c.label;
        EXPECT_EQ(s.display.cBPP, c.display.cBPP) << c.label;
        EXPECT_EQ(s.display.ffFormat, c.display.ffFormat) << c.label;
        EXPECT_EQ(s.device, c.device) << c.label;
        EXPECT_EQ(s.clock, c.clock) << c.label;
        EXPECT_EQ(s.zoom, c.zoom) << c.label;
    }
}

// The clock is checked along with the device because it has to follow the device that was chosen,
// by probe or by name.
TEST(DeviceSettings, DefaultDeviceIsTheFirstThatAsksToBeElseTheTablesFirst)
{
    struct Case {
        const char* label;
        std::map<std::string, std::string> environment;
        bool probeAnswer;
        const DeviceKind* device;
        // Exactly one call when the default is being looked for, and none when NUBILO_DEVICE
        // settles it, even though the probe would have said yes.
        int probeCalls;
    };
    const Case cases[] = {
        {"the window asks", {}, true, kWindowKind, 1},
        {"the window does not ask", {}, false, kHeadless, 1},
        {"a device named: no probe", {{"NUBILO_DEVICE", "headless"}}, true, kHeadless, 0},
    };
    for (const auto& c : cases) {
        gProbeAnswer = c.probeAnswer;
        // Cleared for each case, as the counter is global and would otherwise add up over the
        // table.
        gProbeCalls = 0;
        DeviceSettings s;
        std::string error;
        ASSERT_TRUE(Load(c.environment, s, error)) << c.label;
        EXPECT_EQ(s.device, c.device) << c.label;
        EXPECT_EQ(gProbeCalls, c.probeCalls) << c.label;
        EXPECT_EQ(s.clock, c.device->clock) << c.label;
    }
    // Puts back the starting answer for tests that run later in the same process: the bad-value
    // cases, for one, expect headless as the default in their messages.
    gProbeAnswer = false;
}

// Names and messages come from the table, whatever devices it holds.
TEST(DeviceSettings, DeviceNamesComeFromTheTable)
{
    // A device with neither a probe nor a way to ask for a desktop size; both pointers are null,
    // and loading must cope with that.
    const DeviceKind web{"web", nullptr, &NeverOpens, ClockKind::Real, nullptr, false};
    const DeviceKind* const one[] = {&web};
    const DeviceKind* const three[] = {&kHeadlessDevice, &kWindow, &web};
    struct Case {
        nubilo::device::DeviceTable table;
        std::map<std::string, std::string> environment;
        const char* error;  // nullptr: loads, with the table's first device
    };
    // The list of names in a message adapts to the table: "web" alone, or "headless, window or
    // web" for three. A desktop size is refused in two ways: with web alone the message says there
    // is no desktop, while a table that also holds the window points the user to it. An empty
    // table fails even with nothing set, since there is no first device to fall back on.
    const Case cases[] = {
        {one, {}, nullptr},
        {one, {{"NUBILO_DEVICE", "WEB"}}, nullptr},
        {one, {{"NUBILO_DEVICE", "window"}}, "NUBILO_DEVICE=window: must be web"},
        {three, {{"NUBILO_DEVICE", "toaster"}}, "NUBILO_DEVICE=toaster: must be headless, window or web"},
        {one, {{"NUBILO_SCREEN", "desktop"}}, "NUBILO_SCREEN=desktop: the web device has no desktop"},
        {three, {{"NUBILO_DEVICE", "web"}, {"NUBILO_SCREEN", "desktop/2"}},
         "NUBILO_SCREEN=desktop/2: a desktop's size needs the window device (NUBILO_DEVICE=window)"},
        {one, {{"NUBILO_RECORD", "s.txt"}}, "NUBILO_RECORD=s.txt: records what a window receives; web runs take their input from NUBILO_INPUT"},
        {{}, {}, "this build has no device to run on"},
    };
    for (const auto& c : cases) {
        gEnvironment = c.environment;
        DeviceSettings s;
        std::string error;
        // Called directly because Load is tied to kDevices, while here the table is what varies.
        const bool loaded = LoadDeviceSettings(Lookup, c.table, s, error);
        EXPECT_EQ(loaded, c.error == nullptr) << error;
        if (c.error != nullptr) {
            EXPECT_EQ(error, c.error);
        } else {
            EXPECT_EQ(s.device, &web);
        }
    }
}

// Each case sets a single variable and leaves the rest at their defaults, so the sizes in the
// messages come from a 240 x 320 headless rgb565 display.
TEST(DeviceSettings, BadValuesGiveOneLineNamingSettingAndValue)
{
    struct Case {
        const char* name;
        const char* value;
        const char* error;
    };
    // The cases sit at the edges of the rules. A side too long for 64 bits must be reported as out
    // of range, not wrap round to a small number. 8192x8192 passes the check on sides but has
    // 67108864 pixels, over the limit of 33177600. Pitch limits follow the layout: 240 * 2 = 480
    // normally, but 320 * 2 = 640 in landscape, so 639 is one too few. A line break in a value is
    // written as \x0a to keep the message on one line, and a bare ".png" has no name before its
    // ending.
    const Case cases[] = {
        {"NUBILO_DEVICE", "toaster", "NUBILO_DEVICE=toaster: must be headless or window"},
        {"NUBILO_SCREEN", "0x0", "NUBILO_SCREEN=0x0: each side must be 1 to 8192 pixels"},
        {"NUBILO_SCREEN", "240x0", "NUBILO_SCREEN=240x0: each side must be 1 to 8192 pixels"},
        {"NUBILO_SCREEN", "8193x1", "NUBILO_SCREEN=8193x1: each side must be 1 to 8192 pixels"},
        {"NUBILO_SCREEN", "70000x70000", "NUBILO_SCREEN=70000x70000: each side must be 1 to 8192 pixels"},
        {"NUBILO_SCREEN", "99999999999999999999x2", "NUBILO_SCREEN=99999999999999999999x2: each side must be 1 to 8192 pixels"},
        {"NUBILO_SCREEN", "8192x8192", "NUBILO_SCREEN=8192x8192: at most 33177600 pixels"},
        {"NUBILO_SCREEN", "abc", "NUBILO_SCREEN=abc: expected WIDTHxHEIGHT in pixels, e.g. 240x320"},
        {"NUBILO_SCREEN", "240x", "NUBILO_SCREEN=240x: expected WIDTHxHEIGHT in pixels, e.g. 240x320"},
        {"NUBILO_SCREEN", "-240x320", "NUBILO_SCREEN=-240x320: expected WIDTHxHEIGHT in pixels, e.g. 240x320"},
        {"NUBILO_SCREEN", "240x320x2", "NUBILO_SCREEN=240x320x2: expected WIDTHxHEIGHT in pixels, e.g. 240x320"},
        {"NUBILO_SCREEN", " 240x320", "NUBILO_SCREEN= 240x320: expected WIDTHxHEIGHT in pixels, e.g. 240x320"},
        {"NUBILO_PIXEL_FORMAT", "cmyk", "NUBILO_PIXEL_FORMAT=cmyk: unknown format \"cmyk\" (rgb565, rgb555, rgb888, palette8)"},
        {"NUBILO_PIXEL_FORMAT", "rgb565,mirror", "NUBILO_PIXEL_FORMAT=rgb565,mirror: unknown option \"mirror\" (pitch=N, landscape)"},
        {"NUBILO_PIXEL_FORMAT", "rgb565,", "NUBILO_PIXEL_FORMAT=rgb565,: unknown option \"\" (pitch=N, landscape)"},
        {"NUBILO_PIXEL_FORMAT", "rgb565,pitch=479", "NUBILO_PIXEL_FORMAT=rgb565,pitch=479: pitch must be from 480 (a packed row) to 65536 bytes"},
        {"NUBILO_PIXEL_FORMAT", "rgb565,pitch=65537", "NUBILO_PIXEL_FORMAT=rgb565,pitch=65537: pitch must be from 480 (a packed row) to 65536 bytes"},
        {"NUBILO_PIXEL_FORMAT", "rgb565,pitch=", "NUBILO_PIXEL_FORMAT=rgb565,pitch=: pitch must be a whole number of bytes"},
        {"NUBILO_PIXEL_FORMAT", "rgb565,pitch=-2", "NUBILO_PIXEL_FORMAT=rgb565,pitch=-2: pitch must be a whole number of bytes"},
        {"NUBILO_PIXEL_FORMAT", "rgb565,pitch=512,pitch=512", "NUBILO_PIXEL_FORMAT=rgb565,pitch=512,pitch=512: pitch given twice"},
        {"NUBILO_PIXEL_FORMAT", "rgb565,landscape,landscape", "NUBILO_PIXEL_FORMAT=rgb565,landscape,landscape: landscape given twice"},
        {"NUBILO_PIXEL_FORMAT", "rgb565,landscape,pitch=639", "NUBILO_PIXEL_FORMAT=rgb565,landscape,pitch=639: pitch must be from 640 (a packed row) to 65536 bytes"},
        {"NUBILO_ZOOM", "0", "NUBILO_ZOOM=0: must be a whole number from 1 to 16"},
        {"NUBILO_ZOOM", "17", "NUBILO_ZOOM=17: must be a whole number from 1 to 16"},
        {"NUBILO_ZOOM", "2x", "NUBILO_ZOOM=2x: must be a whole number from 1 to 16"},
        {"NUBILO_CLOCK", "sundial", "NUBILO_CLOCK=sundial: must be virtual or real"},
        {"NUBILO_SCREENSHOT", "shot.jpg", "NUBILO_SCREENSHOT=shot.jpg: the file name must end in .png"},
        {"NUBILO_SCREENSHOT", ".png", "NUBILO_SCREENSHOT=.png: the file name must end in .png"},
        {"NUBILO_DEVICE", "win\ndow", "NUBILO_DEVICE=win\\x0adow: must be headless or window"},
        {"NUBILO_SCREEN", "desktop", "NUBILO_SCREEN=desktop: a desktop's size needs the window device (NUBILO_DEVICE=window)"},
        {"NUBILO_SCREEN", "desktop/0", "NUBILO_SCREEN=desktop/0: desktop/N needs a whole number N from 1 to 16"},
        {"NUBILO_SCREEN", "desktop/17", "NUBILO_SCREEN=desktop/17: desktop/N needs a whole number N from 1 to 16"},
        {"NUBILO_SCREEN", "desktopx2", "NUBILO_SCREEN=desktopx2: desktop/N needs a whole number N from 1 to 16"},
        {"NUBILO_FULLSCREEN", "yes", "NUBILO_FULLSCREEN=yes: must be 0 or 1"},
        {"NUBILO_RECORD", "session.txt", "NUBILO_RECORD=session.txt: records what a window receives; headless runs take their input from NUBILO_INPUT"},
    };
    for (const auto& c : cases) {
        DeviceSettings s;
        std::string error;
        EXPECT_FALSE(Load({{c.name, c.value}}, s, error)) << c.name << "=" << c.value;
        // Compares the whole text, so a reworded message or a changed limit has to be changed here
        // too.
        EXPECT_EQ(error, c.error);
    }
}

TEST(DeviceSettings, DesktopScreenFullScreenAndRecordInAWindow)
{
    struct Case {
        std::map<std::string, std::string> environment;
        // Both are 0 when neither a desktop size nor a zoom was asked for. A desktop divisor also
        // becomes the zoom, so desktop/3 gives 3 and 3, unless NUBILO_ZOOM says otherwise:
        // desktop/2 with zoom 1 gives 2 and 1.
        int divisor, zoom;
        bool fullScreen;
        const char* record;
    };
    const Case cases[] = {
        {{{"NUBILO_SCREEN", "desktop"}}, 1, 1, false, ""},
        {{{"NUBILO_SCREEN", "Desktop/3"}}, 3, 3, false, ""},
        {{{"NUBILO_SCREEN", "desktop/2"}, {"NUBILO_ZOOM", "1"}}, 2, 1, false, ""},
        {{{"NUBILO_FULLSCREEN", "1"}, {"NUBILO_RECORD", "s.txt"}}, 0, 0, true, "s.txt"},
        {{{"NUBILO_FULLSCREEN", "0"}}, 0, 0, false, ""},
    };
    for (const auto& c : cases) {
        auto environment = c.environment;
        // Added to a copy of each case's map, as the cases are const. Without it the default would
        // be headless, which refuses both a desktop size and a recording.
        environment["NUBILO_DEVICE"] = "window";
        DeviceSettings s;
        std::string error;
        ASSERT_TRUE(Load(environment, s, error)) << error;
        EXPECT_EQ(s.desktopDivisor, c.divisor);
        EXPECT_EQ(s.zoom, c.zoom);
        EXPECT_EQ(s.fullScreen, c.fullScreen);
        EXPECT_EQ(s.recordPath, c.record);
    }
}

// A size known only once the device runs (a desktop's, a browser viewport's): the format's
// pitches follow it, as if NUBILO_SCREEN had named it.
TEST(DeviceSettings, SetScreenKeepsTheFormatAndChecksTheSize)
{
    constexpr std::uint32_t k565 = kfDirect | kfDirect565;
    struct Case {
        const char* format;
        std::uint32_t width, height;
        GXDisplayProperties display;  // cxWidth 0: refused, with error
        const char* error;
    };
    // A pitch given by the user is kept and checked against the new width: 640 pixels need 1280
    // bytes and fit in 1400, but 701 need 1402 and are refused with a message about the pixel
    // format. Without one the pitch is worked out afresh, as 100 * 3 = 300 for rgb888.
    const Case cases[] = {
        {"rgb565", 640, 360, {640, 360, 2, 1280, 16, k565}, ""},
        {"rgb565,pitch=1400", 640, 360, {640, 360, 2, 1400, 16, k565}, ""},
        {"rgb565,landscape", 320, 240, {320, 240, 480, -2, 16, k565 | kfLandscape}, ""},
        {"rgb888", 100, 50, {100, 50, 3, 300, 24, kfDirect | kfDirect888}, ""},
        {"rgb565,pitch=1400", 701, 2, {}, "NUBILO_PIXEL_FORMAT=rgb565,pitch=1400: pitch must be from 1402 (a packed row) to 65536 bytes"},
        {"rgb565", 426, 0, {}, "NUBILO_SCREEN=426x0: each side must be 1 to 8192 pixels"},
        {"rgb565", 8193, 10, {}, "NUBILO_SCREEN=8193x10: each side must be 1 to 8192 pixels"},
    };
    for (const auto& c : cases) {
        DeviceSettings s;
        std::string error;
        // Loads at the default 240 x 320 first, where a pitch of 1400 is valid, so that a later
        // refusal can come only from SetScreen.
        ASSERT_TRUE(Load({{"NUBILO_PIXEL_FORMAT", c.format}}, s, error)) << error;
        // A copy taken before the call, to prove that a refused size leaves no field half changed.
        const GXDisplayProperties before = s.display;
        const bool set = nubilo::device::SetScreen(s, c.width, c.height, error);
        EXPECT_EQ(set, c.display.cxWidth != 0) << c.format << " " << c.width << "x" << c.height;
        const GXDisplayProperties& expected = set ? c.display : before;  // refused: unchanged
        EXPECT_EQ(s.display.cxWidth, expected.cxWidth);
        EXPECT_EQ(s.display.cyHeight, expected.cyHeight);
        EXPECT_EQ(s.display.cbxPitch, expected.cbxPitch);
        EXPECT_EQ(s.display.cbyPitch, expected.cbyPitch);
        EXPECT_EQ(s.display.cBPP, expected.cBPP);
        EXPECT_EQ(s.display.ffFormat, expected.ffFormat);
        // The text is compared only after a refusal; on success the test makes no demand on what
        // error holds.
        if (!set) {
            EXPECT_EQ(error, c.error);
        }
    }
}

// Size and pitch are each within their own limits here, so only their product can be refused: 8192
// rows of 65536 bytes make 512 MiB, twice what is allowed. The message names the pixel format
// because the pitch, not the screen, makes the buffer so large.
TEST(DeviceSettings, LargeFrameBufferIsRefused)
{
    DeviceSettings s;
    std::string error;
    EXPECT_FALSE(Load({{"NUBILO_SCREEN", "16x8192"}, {"NUBILO_PIXEL_FORMAT", "palette8,pitch=65536"}}, s, error));
    EXPECT_EQ(error, "NUBILO_PIXEL_FORMAT=palette8,pitch=65536: the frame buffer would be larger than 256 MiB");
}

TEST(DeviceSettings, InputScriptIsReadAndParsedBeforeTheRun)
{
    nubilo::test::ScratchDir dir;
    const std::string good = dir / "good.txt";
    const std::string bad = dir / "bad.txt";
    // The unnamed stream is destroyed at the end of the statement, which closes the file and
    // writes it out before Load reads it. The text mixes a comment and both kinds of line ending,
    // which the parser must accept.
    std::ofstream(good) << "# two steps, then a tap\nwait 2\r\ndown 3 4\n";
    std::ofstream(bad) << "wait 3\n\nwiggle 1 2\n";

    DeviceSettings s;
    std::string error;
    ASSERT_TRUE(Load({{"NUBILO_INPUT", good}, {"NUBILO_SCREENSHOT", "end.PNG"}}, s, error)) << error;
    EXPECT_EQ(s.inputPath, good);
    ASSERT_EQ(s.script.size(), 2u);
    EXPECT_EQ(s.script[1].line, 3);
    // The ending is matched whatever its case, but the path keeps the spelling it was given.
    EXPECT_EQ(s.screenshotPath, "end.PNG");

    // The parser's message carries the file and line, so the setting is named without its value
    // and the path does not appear twice.
    EXPECT_FALSE(Load({{"NUBILO_INPUT", bad}}, s, error));
    EXPECT_EQ(error, "NUBILO_INPUT: " + bad +
                         ":3: unknown command \"wiggle\" (wait, down, move, up, key, activate, close, screenshot, "
                         "capture)");

    const std::string missing = dir / "missing.txt";
    EXPECT_FALSE(Load({{"NUBILO_INPUT", missing}}, s, error));
    EXPECT_EQ(error, "NUBILO_INPUT=" + missing + ": cannot read the file: No such file or directory");

    // On Linux a directory can often be opened like a file and fails only when read, so this
    // checks that an error while reading is reported as well as one while opening.
    EXPECT_FALSE(Load({{"NUBILO_INPUT", dir.Path().string()}}, s, error));
    EXPECT_EQ(error, "NUBILO_INPUT=" + dir.Path().string() + ": cannot read the file: Is a directory");

    // A relative name: the message says where it was looked for.
    const nubilo::test::CurrentScratchDir here;
    EXPECT_FALSE(Load({{"NUBILO_INPUT", "script.txt"}}, s, error));
    EXPECT_EQ(error, "NUBILO_INPUT=script.txt: cannot read the file in " + here.Path().string() + ": No such file or directory");
}

// Every setting's option is its variable: the same value parses to the same settings, and a
// message names the setting as it was given.
TEST(DeviceSettings, EachOptionIsItsVariableAndWinsOverIt)
{
    using nubilo::device::OptionRead;
    using nubilo::device::ReadSettingOption;
    using nubilo::device::Setting;
    using nubilo::device::SettingValues;
    // An option as typed, and the variable and value it must be equal to.
    struct OptionCase {
        const char* argument;
        const char* variable;
        const char* value;
    };
    // The two flags --fullscreen and --window are opposite values, 1 and 0, of one variable, and
    // --verbose likewise stands for 1.
    const OptionCase cases[] = {
        {"--device=window", "NUBILO_DEVICE", "window"},       {"--screen=320x200", "NUBILO_SCREEN", "320x200"},
        {"--pixel-format=rgb555,landscape", "NUBILO_PIXEL_FORMAT", "rgb555,landscape"},
        {"--zoom=3", "NUBILO_ZOOM", "3"},                     {"--fullscreen", "NUBILO_FULLSCREEN", "1"},
        {"--window", "NUBILO_FULLSCREEN", "0"},               {"--clock=real", "NUBILO_CLOCK", "real"},
        {"--screenshot=end.png", "NUBILO_SCREENSHOT", "end.png"}, {"--verbose", "NUBILO_VERBOSE", "1"},
    };
    for (const OptionCase& c : cases) {
        // The result through the variable is the yardstick, so the cases need no expected numbers
        // of their own.
        DeviceSettings byVariable;
        std::string error;
        ASSERT_TRUE(Load({{c.variable, c.value}}, byVariable, error)) << error;

        // The environment says otherwise; the option wins.
        gEnvironment = {{c.variable, "0x0"}};
        // The map now holds "0x0", which settings such as the screen, zoom and device refuse. Were
        // the variable to win, those loads would fail outright and not just differ.
        SettingValues given = SettingValues::FromEnvironment(Lookup);
        SettingValues options;
        ASSERT_EQ(ReadSettingOption(c.argument, options, error), OptionRead::Read) << c.argument;
        // The direction matters: the argument's values replace those in the object it is called
        // on, so the options must be laid over the environment and not the other way round.
        given.Overlay(options);
        DeviceSettings byOption;
        ASSERT_TRUE(LoadDeviceSettings(given, Lookup, kDevices, byOption, error)) << c.argument << ": " << error;
        EXPECT_EQ(byOption.device, byVariable.device) << c.argument;
        EXPECT_EQ(byOption.display.cxWidth, byVariable.display.cxWidth) << c.argument;
        EXPECT_EQ(byOption.display.cbxPitch, byVariable.display.cbxPitch) << c.argument;
        EXPECT_EQ(byOption.display.ffFormat, byVariable.display.ffFormat) << c.argument;
        EXPECT_EQ(byOption.zoom, byVariable.zoom) << c.argument;
        EXPECT_EQ(byOption.fullScreen, byVariable.fullScreen) << c.argument;
        EXPECT_EQ(byOption.clock, byVariable.clock) << c.argument;
        EXPECT_EQ(byOption.screenshotPath, byVariable.screenshotPath) << c.argument;
        EXPECT_EQ(byOption.verbose, byVariable.verbose) << c.argument;
    }

    // A bad value is named by its option; an empty one is the default and still wins.
    SettingValues options;
    std::string error;
    // Reading an option only stores its text. The range is checked at loading, so 17 is accepted
    // here and refused below.
    ASSERT_EQ(ReadSettingOption("--zoom=17", options, error), OptionRead::Read);
    DeviceSettings s;
    EXPECT_FALSE(LoadDeviceSettings(options, Lookup, kDevices, s, error));
    EXPECT_EQ(error, "--zoom=17: must be a whole number from 1 to 16");
    gEnvironment = {{"NUBILO_SCREEN", "0x0"}};
    SettingValues given = SettingValues::FromEnvironment(Lookup);
    SettingValues empty;
    // Nothing after the equals sign still counts as given. It covers the bad "0x0" from the
    // environment, then reads as unset, and the width comes out as the default 240.
    ASSERT_EQ(ReadSettingOption("--screen=", empty, error), OptionRead::Read);
    given.Overlay(empty);
    ASSERT_TRUE(LoadDeviceSettings(given, Lookup, kDevices, s, error)) << error;
    EXPECT_EQ(s.display.cxWidth, 240u);

    // Not a setting, or one given wrongly.
    EXPECT_EQ(ReadSettingOption("--state-dir", options, error), OptionRead::NotASetting);
    // The name must match in full up to the equals sign; starting with "--zoom" is not enough.
    EXPECT_EQ(ReadSettingOption("--zoomy=2", options, error), OptionRead::NotASetting);
    // A known name used wrongly is Bad and sets a message, which lets a caller tell it from an
    // argument meant for something else.
    EXPECT_EQ(ReadSettingOption("--zoom", options, error), OptionRead::Bad);
    EXPECT_EQ(error, "--zoom needs a value: --zoom=N");
    // A flag already implies its value, so adding one is refused and the message points to the
    // variable, which does take 0 or 1.
    EXPECT_EQ(ReadSettingOption("--window=0", options, error), OptionRead::Bad);
    EXPECT_EQ(error, "--window takes no value (NUBILO_FULLSCREEN=0|1 does)");
}

}  // namespace
