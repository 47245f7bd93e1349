// The Windows program under Wine: the same script gives the native program's frame and report,
// its configuration is found beside the .exe whatever the folders are called, its resources are
// real Windows resources, a window run ends by itself, and a second start finds the first.
#include "tests/app/program_run.h"
#include "tests/support/file_text.h"
#include "tests/support/png_reader.h"
#include "tests/support/scratch_dir.h"
#include "tests/support/xwd_reader.h"
#include "tests/windows/windows_program.h"

#include <gtest/gtest.h>

#include <cctype>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <ostream>
#include <sstream>
#include <string>
#include <vector>
#include <sys/wait.h>

namespace {

namespace fs = std::filesystem;
using nubilo::test::ReadFile;
using nubilo::test::ScratchDir;
using nubilo::test::WriteFile;

constexpr const char* kWindowsExe = NUBILO_WINDOWS_EXE;

using nubilo::test::SkipWithoutTheWindowsProgram;
using nubilo::test::WindowsProgramTest;
using WineRun = WindowsProgramTest;
using WindowsZip = WindowsProgramTest;
using WindowsResources = WindowsProgramTest;

// Pen strokes, keys and activation changes, a screenshot and a capture mid-run, then a close.
constexpr const char* kScript =
    "wait 20\ndown 60 80\nmove 90 120\nmove 140 200\nwait 15\nkey ctrl+a\nactivate 0\nwait 3\nactivate 1\n"
    "move 200 250\nwait 10\nup 200 250\nwait 25\nscreenshot shot.png\ncapture shot.tga\nwait 5\nclose\n";

// A red exit button: the default is blue.
constexpr const char* kRedButton = "<nubilo><exit_button r=\"1.0\" g=\"0.0\" b=\"0.0\"/></nubilo>\n";

// Runs tests/windows/wine_run.sh with NUBILO_* assignments; its exit status (77: no Wine).
int RunUnderWine(const std::string& mode, const fs::path& exe, const fs::path& run, const std::string& settings,
            const std::string& more = {})
{
    const std::string command = "env -u DISPLAY -u WAYLAND_DISPLAY " + settings + " bash '" NUBILO_WINDOWS_TEST_DIR
                                "/wine_run.sh' " + mode + " '" + exe.string() + "' '" + run.string() + "'" +
                                (more.empty() ? "" : " '" + more + "'");
    const int status = std::system(command.c_str());
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// The run's status, taken once: 77 skips (no Wine), anything but 0 fails.
#define REQUIRE_WINE(run)                                                                          \
    do {                                                                                           \
        const int wineStatus = (run);                                                              \
        if (wineStatus == 77) GTEST_SKIP() << "Wine is not installed (scripts/install-deps windows)"; \
        ASSERT_EQ(wineStatus, 0);                                                                  \
    } while (false)

// A copy of the .exe in folder, so a configuration can sit beside it.
fs::path InstallWindowsExe(const fs::path& folder)
{
    fs::create_directories(folder);
    const fs::path exe = folder / "nubilo.exe";
    fs::copy_file(kWindowsExe, exe, fs::copy_options::overwrite_existing);
    return exe;
}

std::string ExitOf(const fs::path& dir) { return ReadFile(dir / "exit.txt"); }

void ExpectSamePixels(const fs::path& a, const fs::path& b)
{
    nubilo::test::RgbImage ia;
    nubilo::test::RgbImage ib;
    ASSERT_TRUE(nubilo::test::ReadPng(a.string(), ia)) << a;
    ASSERT_TRUE(nubilo::test::ReadPng(b.string(), ib)) << b;
    EXPECT_EQ(ia.width, ib.width);
    EXPECT_EQ(ia.height, ib.height);
    EXPECT_TRUE(ia.rgb == ib.rgb) << a << " and " << b << " differ";
}

// The native program's run of the same script, headless on the virtual clock.
void RunNative(const fs::path& dir, const std::string& script)
{
    WriteFile(dir / "input.txt", script);
    const auto result = nubilo::test::RunProgram({dir, dir, {{"NUBILO_INPUT", "input.txt"}}});
    ASSERT_EQ(result.exitCode, 0) << result.output;
}

TEST_F(WineRun, SameScriptGivesTheNativeFrameAndReport)
{
    ScratchDir native;
    ScratchDir wine;
    ASSERT_NO_FATAL_FAILURE(RunNative(native.Path(), kScript));
    WriteFile(wine / "input.txt", kScript);
    REQUIRE_WINE(RunUnderWine("headless", kWindowsExe, wine.Path(), "NUBILO_INPUT=input.txt"));
    ASSERT_EQ(ExitOf(wine.Path()), "0\n") << wine.Read("output.txt");

    ExpectSamePixels(native / "shot.png", wine / "shot.png");
    EXPECT_EQ(native.Read("shot.tga"), wine.Read("shot.tga"));
    const std::string report = wine.Read("RunInfo.txt");
    EXPECT_EQ(report, native.Read("RunInfo.txt"));
    // 8-bit text in 13 lines, each line end CR LF (the last line has none).
    int lineEnds = 0;
    for (std::size_t i = 0; i < report.size(); ++i)
        if (report[i] == '\n') {
            EXPECT_TRUE(i > 0 && report[i - 1] == '\r') << "a bare LF at byte " << i;
            ++lineEnds;
        }
    EXPECT_EQ(lineEnds, 12) << report;
    EXPECT_NE(wine.Read("output.txt").find("[Nubilo ver 1, 0, 0, 2]"), std::string::npos) << wine.Read("output.txt");
}

// The folder of the .exe and the folder it is started from, by their names.
struct Folders {
    const char* exeFolder;
    const char* runFolder;
};

// Names the case where a test reports its parameter (instead of its raw bytes).
void PrintTo(const Folders& f, std::ostream* os) { *os << f.exeFolder << " run in " << f.runFolder; }

class WineFolders : public testing::TestWithParam<Folders> {
protected:
    void SetUp() override { SkipWithoutTheWindowsProgram(); }
};

std::string FolderCaseName(const testing::TestParamInfo<Folders>& info)
{
    static const char* const kNames[] = {"Ascii", "NonAscii", "SpacesAndNesting"};
    return kNames[info.index];
}

TEST_P(WineFolders, FindTheConfigurationBesideTheExeAndTheFilesTheyAreGiven)
{
    ScratchDir dir;
    const fs::path exe = InstallWindowsExe(dir / GetParam().exeFolder);
    WriteFile(exe.parent_path() / "Nubilo_Config.txt", kRedButton);
    const fs::path run = dir / GetParam().runFolder;
    fs::create_directories(run);
    // The script and the screenshot are named like the folder, through the environment and the script.
    const std::string name = GetParam().runFolder;
    WriteFile(run / (name + ".txt"), "wait 5\nscreenshot " + name + ".png\nclose\n");
    REQUIRE_WINE(RunUnderWine("headless", exe, run, "NUBILO_INPUT='" + name + ".txt'"));
    ASSERT_EQ(ExitOf(run), "0\n") << ReadFile(run / "output.txt");

    EXPECT_EQ(ReadFile(run / "output.txt").find("File not found"), std::string::npos) << ReadFile(run / "output.txt");
    nubilo::test::RgbImage shot;
    ASSERT_TRUE(nubilo::test::ReadPng((run / (name + ".png")).string(), shot));
    const auto button = nubilo::test::ButtonColour(shot);
    EXPECT_EQ(button.r, 255);
    EXPECT_EQ(button.g, 0);
    EXPECT_EQ(button.b, 0);
    EXPECT_NE(ReadFile(run / "RunInfo.txt").find("Num Frames : "), std::string::npos);
}

INSTANTIATE_TEST_SUITE_P(Names, WineFolders,
                         testing::Values(Folders{"bin", "run"}, Folders{"Ünïcødé 日本", "Ωmega run"},
                                         Folders{"a b/c,d", "x y"}),
                         FolderCaseName);

TEST_F(WineRun, AScriptedWindowRunShowsItsFramesAndEndsByItself)
{
    ScratchDir native;
    ScratchDir wine;
    ASSERT_NO_FATAL_FAILURE(RunNative(native.Path(), kScript));
    WriteFile(wine / "input.txt", kScript);
    const int status = RunUnderWine("window", kWindowsExe, wine.Path(), "NUBILO_INPUT=input.txt NUBILO_CLOCK=virtual");
    if (status == 77) GTEST_SKIP() << "no virtual X server or no Wine";
    ASSERT_EQ(status, 0) << wine.Read("output.txt");
    EXPECT_EQ(wine.Read("window.txt"), "IsViewable\n") << wine.Read("output.txt");
    EXPECT_EQ(ExitOf(wine.Path()), "0\n") << wine.Read("output.txt");
    // On the virtual clock the window shows the frames the headless run draws.
    ExpectSamePixels(native / "shot.png", wine / "shot.png");
    EXPECT_EQ(wine.Read("RunInfo.txt"), native.Read("RunInfo.txt"));
}

// The title bar's, the taskbar's and Alt-Tab's icon is the program's own: the 32 px picture of
// icon group 101, pixel for pixel where it is opaque (a dark square was shown once).
TEST_F(WineRun, TheWindowShowsTheProgramsIcon)
{
    ScratchDir dir;
    WriteFile(dir / "input.txt", "wait 100000\nclose\n");
    const int status = RunUnderWine("icon", kWindowsExe, dir.Path(), "NUBILO_INPUT=input.txt NUBILO_CLOCK=real");
    if (status == 77) GTEST_SKIP() << "no virtual X server or no Wine";
    ASSERT_EQ(status, 0) << dir.Read("output.txt");
    // "_NET_WM_ICON(CARDINAL) = 32, 32, argb, argb, ..."; Wine may add smaller sizes after it.
    const std::string text = dir.Read("icon.txt");
    ASSERT_NE(text.find(" = "), std::string::npos) << text << dir.Read("output.txt");
    std::istringstream numbers(text.substr(text.find(" = ") + 3));
    std::vector<std::uint32_t> values;
    for (std::string number; std::getline(numbers, number, ',');) values.push_back(static_cast<std::uint32_t>(std::stoul(number)));
    ASSERT_GE(values.size(), 2u + 32 * 32) << text;
    ASSERT_EQ(values[0], 32u);
    ASSERT_EQ(values[1], 32u);

    nubilo::test::RgbImage icon;
    ASSERT_TRUE(nubilo::test::ReadPng(NUBILO_ICON_32, icon));
    ASSERT_EQ(icon.width, 32);
    int opaque = 0;
    int same = 0;
    for (int i = 0; i < 32 * 32; ++i) {
        const std::uint32_t argb = values[2 + i];
        if ((argb >> 24) != 0xff) continue;
        ++opaque;
        const unsigned char* png = icon.At(i % 32, i / 32);
        if (((argb >> 16) & 0xff) == png[0] && ((argb >> 8) & 0xff) == png[1] && (argb & 0xff) == png[2]) ++same;
    }
    EXPECT_GT(opaque, 32 * 32 / 2) << "the icon is mostly see-through";
    EXPECT_EQ(same, opaque) << "opaque pixels that differ from icon group 101's 32 px picture";
}

// The about box after the exit button (which ends the run with the window still shown) is drawn
// on the screen, not left black; Return answers it and the run ends.
TEST_F(WineRun, TheAboutBoxAfterTheExitButtonIsDrawn)
{
    ScratchDir dir;
    const int status = RunUnderWine("about", kWindowsExe, dir.Path(), "");
    if (status == 77) GTEST_SKIP() << "no virtual X server or no Wine";
    ASSERT_EQ(status, 0) << dir.Read("output.txt");
    ASSERT_TRUE(dir.Exists("about.txt")) << "no about box came up\n" << dir.Read("output.txt");
    std::istringstream geometry(dir.Read("about.txt"));
    int left = 0, top = 0, width = 0, height = 0;
    geometry >> left >> top >> width >> height;
    ASSERT_GT(width * height, 0) << dir.Read("about.txt");
    nubilo::test::RgbImage screen;
    ASSERT_TRUE(nubilo::test::ReadXwd((dir / "about.xwd").string(), screen));
    ASSERT_LE(left + width, screen.width);
    ASSERT_LE(top + height, screen.height);
    // A drawn box is a light face with dark text; an undrawn one is black.
    int light = 0;
    int dark = 0;
    for (int y = top; y < top + height; ++y)
        for (int x = left; x < left + width; ++x) {
            const unsigned char* p = screen.At(x, y);
            const int sum = p[0] + p[1] + p[2];
            light += sum > 3 * 160 ? 1 : 0;
            dark += sum < 3 * 96 ? 1 : 0;
        }
    EXPECT_GT(light, width * height / 2) << "the box's face is not on the screen";
    EXPECT_GT(dark, 50) << "no text on the box";
    EXPECT_EQ(ExitOf(dir.Path()), "0\n") << dir.Read("output.txt");
}

TEST_F(WineRun, ASecondStartFindsTheFirstAndACrashedOneBlocksNothing)
{
    ScratchDir first;
    ScratchDir second;
    ScratchDir third;
    // The first runs until it is killed; the others would end after three steps.
    WriteFile(first / "input.txt", "wait 3\nscreenshot started.png\nwait 1000000\nclose\n");
    WriteFile(second / "input.txt", "wait 3\nclose\n");
    WriteFile(third / "input.txt", "wait 3\nclose\n");
    REQUIRE_WINE(RunUnderWine("second", kWindowsExe, first.Path(), "NUBILO_INPUT=input.txt NUBILO_CLOCK=real",
                         second.Path().string() + "' '" + third.Path().string()));
    ASSERT_TRUE(first.Exists("started.png")) << first.Read("output.txt");
    EXPECT_EQ(ExitOf(second.Path()), "0\n") << second.Read("output.txt");
    EXPECT_FALSE(second.Exists("RunInfo.txt")) << second.Read("output.txt");
    EXPECT_EQ(second.Read("output.txt").find("[Nubilo ver"), std::string::npos) << second.Read("output.txt");
    EXPECT_EQ(ExitOf(third.Path()), "0\n") << third.Read("output.txt");
    EXPECT_TRUE(third.Exists("RunInfo.txt")) << third.Read("output.txt");
}

std::string WithoutCarriageReturns(std::string text)
{
    std::erase(text, '\r');
    return text;
}

// The keys the README's table of input names (its first column's F-keys, Ctrl+, Alt+, Escape,
// Return), which every README speaks of.
std::vector<std::string> KeysOfTheReadme()
{
    const std::string readme = ReadFile(NUBILO_SOURCE_DIR "/README.md");
    const std::size_t table = readme.find("| input | in the window |");
    std::vector<std::string> keys;
    if (table == std::string::npos) return keys;
    std::istringstream lines(readme.substr(table));
    std::string line;
    std::getline(lines, line);
    while (std::getline(lines, line) && line.rfind("|", 0) == 0) {
        const std::string first = line.substr(1, line.find('|', 1) - 1);
        std::istringstream names(first);
        for (std::string name; std::getline(names, name, ',');) {
            name.erase(0, name.find_first_not_of(' '));
            name.erase(name.find_last_not_of(' ') + 1);
            const bool key = name.rfind("Ctrl+", 0) == 0 || name.rfind("Alt+", 0) == 0 || name == "Escape" ||
                             name == "Return" || (name.size() >= 2 && name[0] == 'F' && std::isdigit(name[1]) != 0);
            if (key) keys.push_back(name);
        }
    }
    return keys;
}

// The zip's texts speak to someone who unpacked it on Windows: every key, the configuration
// beside the .exe (and nothing of a build folder, the Debian package or stderr), Nubilo's own
// licence beside the libraries'.
void ExpectTextsForWindowsUsers(const fs::path& folder)
{
    const std::string readme = ReadFile(folder / "README.txt");
    const std::vector<std::string> keys = KeysOfTheReadme();
    EXPECT_GE(keys.size(), 6u) << "README.md's input table";
    for (const std::string& key : keys) EXPECT_NE(readme.find(key), std::string::npos) << "README.txt names " << key;
    EXPECT_NE(readme.find("licences/Nubilo.txt"), std::string::npos) << readme;
    // The state folder where Windows keeps it, and the full-screen view a shortcut can ask for.
    EXPECT_NE(readme.find("--state-dir keeps the run's files in %LOCALAPPDATA%\\Nubilo"), std::string::npos) << readme;
    EXPECT_NE(readme.find("--fullscreen\r\n--screen=desktop/3"), std::string::npos) << readme;

    const std::string config = WithoutCarriageReturns(ReadFile(folder / "Nubilo_Config.txt"));
    EXPECT_NE(config.find("beside the .exe"), std::string::npos) << config;
    for (const char* desktopOnly : {"build/", "Debian", "/etc/", "stderr"})
        EXPECT_EQ(config.find(desktopOnly), std::string::npos) << desktopOnly << " in\n" << config;
    // The settings themselves are the desktop file's, comments and all.
    const std::string source = ReadFile(NUBILO_SOURCE_DIR "/Nubilo_Config.txt");
    ASSERT_NE(source.find("<nubilo>"), std::string::npos);
    EXPECT_EQ(config.substr(config.find("<nubilo>")), source.substr(source.find("<nubilo>")));

    const std::string licence = WithoutCarriageReturns(ReadFile(folder / "licences/Nubilo.txt"));
    EXPECT_EQ(licence.rfind("Nubilo\nCopyright ", 0), 0u) << licence;
    EXPECT_NE(licence.find("Permission is hereby granted, free of charge"), std::string::npos) << licence;
    EXPECT_NE(licence.find("\nTHE SOFTWARE IS PROVIDED \"AS IS\""), std::string::npos) << licence;
}

// What a Windows user gets: the zip, unpacked anywhere, runs with nothing else.
TEST_F(WindowsZip, RunsFromItsUnpackedFolderAlone)
{
    ASSERT_TRUE(fs::exists(NUBILO_WINDOWS_ZIP)) << NUBILO_WINDOWS_ZIP << ": run make windows-package";
    ScratchDir dir;
    const fs::path unpacked = dir / "Downloads ünï";
    fs::create_directories(unpacked);
    ASSERT_EQ(std::system(("unzip -q '" NUBILO_WINDOWS_ZIP "' -d '" + unpacked.string() + "'").c_str()), 0);
    const fs::path folder = unpacked / "nubilo-" NUBILO_VERSION "-windows";
    for (const char* name : {"nubilo.exe", "Nubilo_Config.txt", "README.txt", "licences/Nubilo.txt", "licences/SDL2.txt",
                             "licences/Expat.txt"})
        EXPECT_TRUE(fs::exists(folder / name)) << name;
    EXPECT_NE(ReadFile(folder / "README.txt").find("\r\n"), std::string::npos) << "README.txt has Windows line ends";
    ExpectTextsForWindowsUsers(folder);

    WriteFile(folder / "input.txt", "wait 5\nclose\n");
    REQUIRE_WINE(RunUnderWine("headless", folder / "nubilo.exe", folder, "NUBILO_INPUT=input.txt"));
    EXPECT_EQ(ExitOf(folder), "0\n") << ReadFile(folder / "output.txt");
    // The example configuration is found and read without a fault.
    const std::string output = ReadFile(folder / "output.txt");
    EXPECT_EQ(output.find("File not found"), std::string::npos) << output;
    EXPECT_EQ(output.find(" in xml file "), std::string::npos) << output;
    EXPECT_TRUE(fs::exists(folder / "RunInfo.txt"));
}

// The icon group and the version record as Explorer reads them, without Wine.
TEST_F(WindowsResources, IconGroup101AndVersion1002)
{
    ASSERT_TRUE(fs::exists(kWindowsExe)) << kWindowsExe << ": run make windows";
    ScratchDir dir;
    const std::string exe = kWindowsExe;
    ASSERT_EQ(std::system(("wrestool -l '" + exe + "' > '" + (dir / "list.txt").string() + "'").c_str()), 0);
    EXPECT_NE(dir.Read("list.txt").find("--type=14 --name=101 "), std::string::npos) << dir.Read("list.txt");

    ASSERT_EQ(std::system(("wrestool -x --type=14 --name=101 '" + exe + "' > '" + (dir / "group.ico").string() +
                           "' && icotool -l '" + (dir / "group.ico").string() + "' > '" +
                           (dir / "images.txt").string() + "'")
                              .c_str()),
              0);
    const std::string images = dir.Read("images.txt");
    EXPECT_NE(images.find("--width=32 --height=32"), std::string::npos) << images;
    EXPECT_NE(images.find("--width=16 --height=16"), std::string::npos) << images;

    ASSERT_EQ(std::system(("wrestool -x --raw --type=16 '" + exe + "' > '" + (dir / "version.bin").string() + "'").c_str()), 0);
    const std::string version = dir.Read("version.bin");
    // The fixed record: its signature, then file and product version 1.0.0.2 as two 32-bit halves.
    const std::string fixed(
        "\xbd\x04\xef\xfe\x00\x00\x01\x00"
        "\x00\x00\x01\x00\x02\x00\x00\x00\x00\x00\x01\x00\x02\x00\x00\x00",
        24);
    EXPECT_NE(version.find(fixed), std::string::npos);
    const std::u16string text = u"1, 0, 0, 2";
    EXPECT_NE(version.find(std::string(reinterpret_cast<const char*>(text.data()), text.size() * 2)), std::string::npos);
}

// The application manifest (type 24, id 1) as Windows reads it at the start: per-monitor DPI
// awareness, UTF-8 as the code page, the common controls of today.
TEST_F(WindowsResources, ManifestAsksForDpiAwarenessUtf8AndCommonControls6)
{
    ScratchDir dir;
    const std::string exe = kWindowsExe;
    ASSERT_EQ(std::system(("wrestool -x --raw --type=24 --name=1 '" + exe + "' > '" + (dir / "manifest.xml").string() +
                           "'")
                              .c_str()),
              0);
    const std::string manifest = dir.Read("manifest.xml");
    for (const char* wanted : {">PerMonitorV2", ">true/pm</dpiAware>", ">UTF-8</activeCodePage>",
                               "name=\"Microsoft.Windows.Common-Controls\" version=\"6.0.0.0\""})
        EXPECT_NE(manifest.find(wanted), std::string::npos) << wanted << " in\n" << manifest;
}

// A start from the menu keeps its files under %LOCALAPPDATA%\Nubilo, with no HOME or XDG
// variable to say so, and none in the current folder.
TEST_F(WineRun, StateDirIsUnderLocalAppData)
{
    ScratchDir wine;
    wine.Write("input.txt", "wait 5\nclose\n");
    REQUIRE_WINE(RunUnderWine("state", kWindowsExe, wine.Path(), "NUBILO_INPUT='" + (wine / "input.txt").string() + "'"));
    EXPECT_EQ(ExitOf(wine.Path()), "0\n") << wine.Read("output.txt");
    EXPECT_NE(wine.Read("state/RunInfo.txt").find("Num Frames : "), std::string::npos) << wine.Read("output.txt");
    EXPECT_FALSE(wine.Exists("RunInfo.txt"));
}

// The .exe where the build puts it, started from that folder, finds the Windows configuration
// the build puts beside it (a missing one greeted with "File not found" once) and reads it whole.
TEST_F(WineRun, FromTheBuildFolderFindsTheConfigurationBesideIt)
{
    const fs::path config = fs::path(kWindowsExe).parent_path() / "Nubilo_Config.txt";
    ASSERT_TRUE(fs::exists(config)) << config << ": the build puts it beside the .exe";
    EXPECT_NE(WithoutCarriageReturns(ReadFile(config)).find("beside the .exe"), std::string::npos) << ReadFile(config);
    ScratchDir wine;
    wine.Write("input.txt", "wait 5\nclose\n");
    REQUIRE_WINE(RunUnderWine("beside", kWindowsExe, wine.Path(), "NUBILO_INPUT='" + (wine / "input.txt").string() + "'"));
    EXPECT_EQ(ExitOf(wine.Path()), "0\n") << wine.Read("output.txt");
    const std::string output = wine.Read("output.txt");
    EXPECT_EQ(output.find("File not found"), std::string::npos) << output;
    EXPECT_EQ(output.find(" in xml file "), std::string::npos) << output;
    EXPECT_NE(wine.Read("state/RunInfo.txt").find("Num Frames : "), std::string::npos) << output;
}

// The Windows program's --help names the state folder it really uses.
TEST_F(WineRun, HelpNamesTheWindowsStateFolder)
{
    ScratchDir wine;
    REQUIRE_WINE(RunUnderWine("help", kWindowsExe, wine.Path(), ""));
    EXPECT_EQ(ExitOf(wine.Path()), "0\n") << wine.Read("output.txt");
    const std::string help = wine.Read("output.txt");
    EXPECT_NE(help.find("--state-dir    write the run's files in %LOCALAPPDATA%\\Nubilo, made private"),
              std::string::npos)
        << help;
    EXPECT_EQ(help.find("XDG_STATE_HOME"), std::string::npos) << help;
}

}  // namespace
