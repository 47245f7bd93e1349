/*
 * Checks how a host's command line for the ambient picture is read, and two small Windows
 * screen-saver helpers. Each row of a table gives the arguments, the .scr flag and the
 * environment's window, together with the command expected from them. The parameterized test
 * builds an argv from the row, puts the row's window in a global, and calls the reader with
 * Lookup, which hands that global back. The two plain tests after the table need no such state:
 * they pass a path and look at the answer.
 */
#include "app/ambient_command_line.h"
#include "app/ambient_run.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

namespace {

using nubilo::app::AmbientCommand;
using nubilo::app::ReadAmbientCommandLine;
using Kind = AmbientCommand::Kind;

// Lookup is a plain function and can carry no state of its own, so the row's value reaches it
// through this global.
const char* gSaverWindow = nullptr;
const char* Lookup(const char* name) { return std::string(name) == "XSCREENSAVER_WINDOW" ? gSaverWindow : nullptr; }

// Rows fill the fields by position, so the order here is part of the table; a row that stops early
// takes the defaults, as {"/c"} does for window 0, not full screen and zoom 1.
struct Case {
    std::vector<const char*> args;  // after the program's name
    bool scr;                       // started as nubilo.scr
    const char* saverWindow;        // XSCREENSAVER_WINDOW
    Kind kind;
    std::uintptr_t window = 0;
    bool fullScreen = false;
    int zoom = 1;
    const char* error = "";  // a part of the message
};

class AmbientCommandLines : public testing::TestWithParam<Case> {};

TEST_P(AmbientCommandLines, ReadAsTheHostMeansThem)
{
    const Case& c = GetParam();
    // The first entry stands for the program's name, so {"/p", "1234"} makes a count of 3. No null
    // pointer ends the array; the count alone bounds it.
    std::vector<const char*> argv{"nubilo"};
    argv.insert(argv.end(), c.args.begin(), c.args.end());
    // Set before the call and in each row, null included, so that no window is left over from the
    // row before.
    gSaverWindow = c.saverWindow;
    const AmbientCommand command = ReadAmbientCommandLine(static_cast<int>(argv.size()), argv.data(), c.scr, &Lookup);
    EXPECT_EQ(command.kind, c.kind) << command.error;
    // A refused line is judged by its message alone; the other fields are not compared.
    if (c.kind == Kind::Bad) {
        EXPECT_NE(command.error.find(c.error), std::string::npos) << command.error;
        return;
    }
    // None and Settings come here too and must hold the defaults: {"--zoom=2"} without a place to
    // draw expects zoom 1, not 2.
    EXPECT_EQ(command.window, c.window);
    EXPECT_EQ(command.fullScreen, c.fullScreen);
    EXPECT_EQ(command.zoom, c.zoom);
}

// Window numbers come in both bases: 0x2a00007 and 44040199 are the same window, as are 0x1C00003
// and 29360131. The row with "0x99" in the environment shows that a window given as an argument
// wins.
INSTANTIATE_TEST_SUITE_P(
    Cases, AmbientCommandLines,
    testing::Values(
        // The program's own command lines are not the hosts'.
        Case{{}, false, nullptr, Kind::None}, Case{{"--help"}, false, nullptr, Kind::None},
        Case{{"--fullscreen"}, false, "0x123", Kind::None},
        // XScreenSaver: the root, or its window when it names one, or the one given.
        Case{{"--root"}, false, nullptr, Kind::Run, 0}, Case{{"-root"}, false, "", Kind::Run, 0},
        Case{{"--root"}, false, "0x2a00007", Kind::Run, 0x2a00007}, Case{{"--root"}, false, "44040199", Kind::Run, 44040199},
        Case{{"--window-id", "0x1C00003"}, false, "0x99", Kind::Run, 0x1c00003},
        Case{{"-window-id", "29360131"}, false, nullptr, Kind::Run, 29360131},
        Case{{"--window-id=0x10", "--zoom", "3"}, false, nullptr, Kind::Run, 16, false, 3},
        Case{{"--root", "--zoom=2"}, false, nullptr, Kind::Run, 0, false, 2},
        Case{{"--window-id"}, false, nullptr, Kind::Bad, 0, false, 1, "a window ID"},
        Case{{"--window-id", "0"}, false, nullptr, Kind::Bad, 0, false, 1, "not '0'"},
        Case{{"--window-id", "0x"}, false, nullptr, Kind::Bad, 0, false, 1, "a window ID"},
        Case{{"--window-id", "12ab"}, false, nullptr, Kind::Bad, 0, false, 1, "not '12ab'"},
        Case{{"--window-id", "-5"}, false, nullptr, Kind::Bad, 0, false, 1, "a window ID"},
        Case{{"--root"}, false, "window", Kind::Bad, 0, false, 1, "XSCREENSAVER_WINDOW=window"},
        Case{{"--root", "--zoom", "17"}, false, nullptr, Kind::Bad, 0, false, 1, "1 to 16"},
        Case{{"--root", "--fullscreen"}, false, nullptr, Kind::Bad, 0, false, 1, "'--fullscreen'"},
        // Without where to draw, --zoom is the window's, on the program's own command line.
        Case{{"--zoom=2"}, false, nullptr, Kind::None},
        // Windows: /s, /p HWND in its spellings, /c or nothing for the settings box.
        Case{{"/s"}, true, nullptr, Kind::Run, 0, true}, Case{{"/S"}, true, nullptr, Kind::Run, 0, true},
        Case{{"-s"}, true, nullptr, Kind::Run, 0, true},
        Case{{"/p", "1234"}, true, nullptr, Kind::Run, 1234}, Case{{"/p:1234"}, true, nullptr, Kind::Run, 1234},
        Case{{"/P1234"}, true, nullptr, Kind::Run, 1234}, Case{{"/c"}, true, nullptr, Kind::Settings},
        Case{{"/c:5678"}, true, nullptr, Kind::Settings}, Case{{}, true, nullptr, Kind::Settings},
        Case{{"/p"}, true, nullptr, Kind::Bad, 0, false, 1, "preview window's handle"},
        Case{{"/p", "x1"}, true, nullptr, Kind::Bad, 0, false, 1, "not a window handle"},
        Case{{"/s", "12"}, true, nullptr, Kind::Bad, 0, false, 1, "takes no window handle"},
        Case{{"/p", "12", "34"}, true, nullptr, Kind::Bad, 0, false, 1, "unexpected argument '34'"},
        Case{{"/a"}, true, nullptr, Kind::Bad, 0, false, 1, "/s, /p HWND and /c"},
        Case{{"--root"}, true, nullptr, Kind::Bad, 0, false, 1, "unknown screen-saver argument"}));

// The dot belongs to the ending: a bare "scr" is refused.
TEST(ScreenSaverFile, IsKnownByItsEndingInAnyCase)
{
    EXPECT_TRUE(nubilo::app::IsScreenSaverFile("C:\\Windows\\nubilo.scr"));
    EXPECT_TRUE(nubilo::app::IsScreenSaverFile("NUBILO.SCR"));
    EXPECT_FALSE(nubilo::app::IsScreenSaverFile("nubilo.exe"));
    EXPECT_FALSE(nubilo::app::IsScreenSaverFile("scr"));
}

}  // namespace

// The Windows saver's settings box says what the configuration file sets and where it is.
TEST(ScreenSaverSettings, NameTheFileItsSettingsAndWhereItIs)
{
    const std::string text = nubilo::app::AmbientSettingsText("C:\\Savers\\Nubilo_Config.txt");
    // Each part is searched for by itself, so their order in the text is free.
    for (const char* part : {"Nubilo_Config.txt sets", "particles", "exit button", "C:\\Savers\\Nubilo_Config.txt"})
        EXPECT_NE(text.find(part), std::string::npos) << part << "\n" << text;
}
