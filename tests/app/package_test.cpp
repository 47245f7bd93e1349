// The Debian package as users get it: made with CPack from this build, judged by lintian, its
// manual page and AppStream metainfo checked, installed, run and purged with dpkg in a scratch
// root. Each test makes its own package (a second or two), so they can run side by side.
#include "app/command_line.h"
#include "app/device_table.h"
#include "device/device_settings.h"
#include "host/output_file.h"
#include "program_run.h"
#include "tests/support/file_text.h"
#include "tests/support/png_reader.h"
#include "tests/support/scratch_dir.h"

#include <gtest/gtest.h>

#include <cctype>
#include <cstdlib>
#include <filesystem>
#include <set>
#include <sstream>
#include <string>
#include <unistd.h>

namespace {

namespace fs = std::filesystem;
using nubilo::test::ReadFile;
using nubilo::test::ScratchDir;

int Shell(const std::string& command) { return std::system(command.c_str()); }

std::string Quote(const fs::path& path)
{
    std::string quoted = "'";
    quoted += path.string();
    quoted += "'";
    return quoted;
}

// The tools come with scripts/install-deps package; CI installs that group, so there a missing
// tool fails the test instead of skipping it.
#define REQUIRE_TOOLS(tools)                                                                         \
    do {                                                                                             \
        if (Shell(std::string("for t in ") + (tools) + "; do command -v $t >/dev/null || exit 1; done") != 0) { \
            if (std::getenv("CI") != nullptr) FAIL() << "needs " << (tools) << " (scripts/install-deps package)"; \
            GTEST_SKIP() << "needs " << (tools) << " (scripts/install-deps package)";               \
        }                                                                                            \
    } while (false)

constexpr const char* kPackageTools = "dpkg-deb dpkg-shlibdeps file gzip";

// Makes the package into dir/out and returns its path; empty (with a test failure) when CPack fails.
fs::path MakePackage(const ScratchDir& dir)
{
    const fs::path out = dir / "out";
    const std::string log = (dir / "cpack.txt").string();
    // The build is done before any test runs. Named with the build's own generator, CPack would
    // first build the whole tree again (its preinstall step): a stale tree is then rebuilt under
    // the binaries the other tests are running, and two package tests build in one folder at
    // once. Ninja's generator has no such step, and the install itself is cmake_install.cmake,
    // whichever generator made the tree: the package is the same file for file.
    EXPECT_EQ(Shell("timeout 120 '" NUBILO_CPACK "' -G DEB --config '" NUBILO_CPACK_CONFIG
                    "' -D CPACK_CMAKE_GENERATOR=Ninja -B " + Quote(out) + " >'" + log + "' 2>&1"),
              0)
        << ReadFile(log);
    if (!fs::is_directory(out)) return {};
    for (const auto& entry : fs::directory_iterator(out))
        if (entry.path().extension() == ".deb") return entry.path();
    ADD_FAILURE() << "no .deb made\n" << ReadFile(log);
    return {};
}

// A control field of the package.
std::string Field(const ScratchDir& dir, const fs::path& deb, const std::string& name)
{
    const fs::path out = dir / ("field-" + name);
    if (Shell("dpkg-deb -f " + Quote(deb) + " " + name + " >" + Quote(out)) != 0) return {};
    std::string value = ReadFile(out);
    while (!value.empty() && value.back() == '\n') value.pop_back();
    return value;
}

fs::path Unpack(const ScratchDir& dir, const fs::path& deb)
{
    const fs::path root = dir / "unpacked";
    EXPECT_EQ(Shell("dpkg-deb -x " + Quote(deb) + " " + Quote(root)), 0);
    return root;
}

// name as a whole word of text: NUBILO_ZOOM is not found in NUBILO_ZOOMS.
bool HasWord(const std::string& text, const std::string& name)
{
    const auto part = [](char c) { return (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_'; };
    for (std::size_t at = text.find(name); at != std::string::npos; at = text.find(name, at + 1)) {
        const std::size_t end = at + name.size();
        if ((at == 0 || !part(text[at - 1])) && (end == text.size() || !part(text[end]))) return true;
    }
    return false;
}

// The text after "label" up to stop, or empty when label is not there.
std::string Between(const std::string& text, const std::string& label, char stop)
{
    const std::size_t at = text.find(label);
    if (at == std::string::npos) return {};
    const std::size_t from = at + label.size();
    return text.substr(from, text.find(stop, from) - from);
}

// The options (-h, --help) and NUBILO_* settings named in text.
std::vector<std::string> OptionsAndSettings(const std::string& text)
{
    const auto part = [](char c) { return std::isalnum(static_cast<unsigned char>(c)) != 0 || c == '_' || c == '-'; };
    std::vector<std::string> found;
    for (std::size_t at = 0; at < text.size(); ++at) {
        if (at > 0 && part(text[at - 1])) continue;
        std::size_t end = at;
        if (text.compare(at, 7, "NUBILO_") == 0) {
            end = at + 7;
            while (end < text.size() && (std::isupper(static_cast<unsigned char>(text[end])) != 0 || text[end] == '_')) ++end;
        } else if (text[at] == '-') {
            end = at + (at + 1 < text.size() && text[at + 1] == '-' ? 2 : 1);
            if (end >= text.size() || std::islower(static_cast<unsigned char>(text[end])) == 0) continue;
            while (end < text.size() && (std::islower(static_cast<unsigned char>(text[end])) != 0 || text[end] == '-')) ++end;
        } else {
            continue;
        }
        found.push_back(text.substr(at, end - at));
        at = end;
    }
    return found;
}

// Every NUBILO_* setting the program reads, as its settings reader asks for them.
std::set<std::string>& AskedSettings()
{
    static std::set<std::string> names;
    return names;
}

const char* RecordAsked(const char* name)
{
    if (std::string_view(name).rfind("NUBILO_", 0) == 0) AskedSettings().insert(name);
    return nullptr;
}

TEST(Package, LintianFindsNoErrorsOrWarnings)
{
    REQUIRE_TOOLS(std::string(kPackageTools) + " lintian");
    ScratchDir dir;
    const fs::path deb = MakePackage(dir);
    ASSERT_FALSE(deb.empty());
    // Info and pedantic tags are shown too, for whoever reads a failure.
    const int verdict = Shell("timeout 240 lintian --fail-on error,warning --info --display-info " + Quote(deb) + " >" +
                              Quote(dir / "lintian.txt") + " 2>&1");
    EXPECT_EQ(verdict, 0) << dir.Read("lintian.txt");
}

TEST(Package, ManualPageListsEverySettingTheKeysTheFilesAndTheExitStatus)
{
    REQUIRE_TOOLS(kPackageTools);
    ScratchDir dir;
    const fs::path deb = MakePackage(dir);
    ASSERT_FALSE(deb.empty());
    const fs::path root = Unpack(dir, deb);
    const fs::path page = root / "usr/share/man/man6/nubilo.6.gz";
    ASSERT_TRUE(fs::is_regular_file(page));
    ASSERT_EQ(Shell("gzip -dc " + Quote(page) + " >" + Quote(dir / "nubilo.6")), 0);
    const std::string roff = dir.Read("nubilo.6");

    // The page as text, its minus signs plain hyphens, for the comparisons below.
    std::string text = roff;
    for (std::size_t at; (at = text.find("\\-")) != std::string::npos;) text.erase(at, 1);

    // Every setting the settings reader asks for...
    nubilo::device::DeviceSettings settings;
    std::string error;
    nubilo::device::LoadDeviceSettings(RecordAsked, nubilo::app::DeviceKinds(), settings, error);
    ASSERT_TRUE(AskedSettings().count("NUBILO_SCREEN") != 0);
    for (const std::string& name : AskedSettings()) EXPECT_TRUE(HasWord(text, name)) << name;

    // ...and every option, setting, key and exit status --help gives.
    const std::string help(nubilo::app::HelpText());
    const std::vector<std::string> words = OptionsAndSettings(help);
    for (const std::string& word : words) EXPECT_TRUE(HasWord(text, word)) << word;
    EXPECT_GE(words.size(), AskedSettings().size() + 3);
    const auto lower = [](std::string text) {
        for (char& c : text) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        return text;
    };
    const std::size_t keys = help.find("Keys, in a window:\n");
    ASSERT_NE(keys, std::string::npos) << help;
    std::istringstream keyLines(help.substr(keys, help.find("\n\n", keys) - keys));
    std::size_t keyCount = 0;
    for (std::string line; std::getline(keyLines, line);) {
        if (line.rfind("  ", 0) != 0) continue;
        const std::string names = line.substr(2, line.find("  ", 2) - 2);
        for (std::size_t at = 0; at < names.size();) {
            const std::size_t comma = names.find(", ", at);
            const std::string key = names.substr(at, comma - at);
            EXPECT_NE(lower(text).find(lower(key)), std::string::npos) << key;
            ++keyCount;
            at = comma == std::string::npos ? names.size() : comma + 2;
        }
    }
    EXPECT_GE(keyCount, 5u);
    const std::size_t exitAt = text.find(".SH \"EXIT STATUS\"");
    ASSERT_NE(exitAt, std::string::npos);
    const std::string exitStatus = text.substr(exitAt);
    const std::string helpStatus = help.substr(help.find("Exit status:"));
    std::set<int> codes = {0, 2, nubilo::host::kMissingOutputExitCode};
    // "Exit status: 0 ...; 2 ...; 3 ...": a number after the colon or a semicolon.
    for (std::size_t at = helpStatus.find_first_of(":;"); at != std::string::npos; at = helpStatus.find_first_of(";", at + 1))
        if (at + 2 < helpStatus.size() && std::isdigit(static_cast<unsigned char>(helpStatus[at + 2])) != 0)
            codes.insert(std::stoi(helpStatus.substr(at + 2)));
    for (const int c : codes) EXPECT_NE(exitStatus.find(".B " + std::to_string(c) + "\n"), std::string::npos) << c;

    for (const char* fact : {"Nubilo_Config.txt", "/etc/nubilo/Nubilo_Config.txt", "RunInfo.txt", "Nubilo_0000.tga",
                             NUBILO_HOMEPAGE_SETTING})
        EXPECT_NE(text.find(fact), std::string::npos) << fact;
}

TEST(Package, MetainfoValidatesAndNamesTheScreenshotTheBuildMade)
{
    REQUIRE_TOOLS(std::string(kPackageTools) + " appstreamcli desktop-file-validate");
    ScratchDir dir;
    const fs::path deb = MakePackage(dir);
    ASSERT_FALSE(deb.empty());
    const fs::path root = Unpack(dir, deb);
    const fs::path metainfo = root / "usr/share/metainfo" / (NUBILO_APPSTREAM_ID ".metainfo.xml");
    ASSERT_TRUE(fs::is_regular_file(metainfo));
    EXPECT_EQ(Shell("timeout 60 appstreamcli validate --no-net --pedantic " + Quote(metainfo) + " >" +
                    Quote(dir / "validate.txt") + " 2>&1"),
              0)
        << dir.Read("validate.txt");

    // One homepage and one maintainer, from the build's settings, in the metainfo and the package.
    const std::string xml = ReadFile(metainfo);
    EXPECT_NE(xml.find("<url type=\"homepage\">" NUBILO_HOMEPAGE_SETTING "</url>"), std::string::npos) << xml;
    EXPECT_EQ(Field(dir, deb, "Homepage"), NUBILO_HOMEPAGE_SETTING);
    EXPECT_EQ(Field(dir, deb, "Maintainer"), NUBILO_MAINTAINER_SETTING);
    const std::string maintainer = NUBILO_MAINTAINER_SETTING;
    EXPECT_NE(xml.find("<developer_name>" + maintainer.substr(0, maintainer.find(" <")) + "</developer_name>"),
              std::string::npos)
        << xml;
    EXPECT_NE(xml.find("<launchable type=\"desktop-id\">nubilo.desktop</launchable>"), std::string::npos) << xml;
    // The desktop entry it launches is valid too.
    EXPECT_EQ(Shell("desktop-file-validate " + Quote(root / "usr/share/applications/nubilo.desktop") + " >" +
                    Quote(dir / "desktop.txt") + " 2>&1"),
              0)
        << dir.Read("desktop.txt");
    EXPECT_EQ(dir.Read("desktop.txt"), "");

    // The screenshot entry names the picture the build made, at its size, under the homepage.
    const std::string image = Between(xml, "<image type=\"source\" ", '<');
    ASSERT_FALSE(image.empty()) << xml;
    const fs::path shot = NUBILO_SCREENSHOT_FILE;
    EXPECT_EQ(Between(image, ">", '<'), NUBILO_HOMEPAGE_SETTING "/screenshots/" + shot.filename().string()) << image;
    nubilo::test::RgbImage picture;
    ASSERT_TRUE(nubilo::test::ReadPng(shot.string(), picture)) << shot;
    EXPECT_EQ(Between(image, "width=\"", '"'), std::to_string(picture.width)) << image;
    EXPECT_EQ(Between(image, "height=\"", '"'), std::to_string(picture.height)) << image;
    // The demo's last frame: the exit button in its default colour, and heat in the field.
    const auto button = nubilo::test::ButtonColour(picture);
    EXPECT_EQ(button.r, 0);
    EXPECT_EQ(button.b, 255);
    std::size_t lit = 0;
    for (std::size_t i = 0; i < picture.rgb.size(); i += 3) lit += picture.rgb[i] > 0x80 ? 1 : 0;
    EXPECT_GT(lit, picture.rgb.size() / 3 / 20);
}

// A scratch root for dpkg. Its database holds the host's entries for the packages deb depends
// on, so dpkg checks the dependencies against what is really installed.
fs::path MakeDpkgRoot(const ScratchDir& dir, const std::string& depends)
{
    const fs::path root = dir / "root";
    const fs::path db = root / "var/lib/dpkg";
    for (const char* sub : {"info", "updates", "triggers"}) fs::create_directories(db / sub);
    // "libc6 (>= 2.34), libexpat1 (>= 2.0.1), ...": each name at the start or after a comma or bar.
    std::set<std::string> wanted;
    for (std::size_t at = 0; at != std::string::npos;) {
        while (at < depends.size() && depends[at] == ' ') ++at;
        wanted.insert(depends.substr(at, depends.find_first_of(" ,|", at) - at));
        at = depends.find_first_of(",|", at);
        if (at != std::string::npos) ++at;
    }
    const std::string hostStatus = ReadFile("/var/lib/dpkg/status");
    std::string status;
    for (std::size_t at = 0; at < hostStatus.size();) {
        std::size_t end = hostStatus.find("\n\n", at);
        end = end == std::string::npos ? hostStatus.size() : end + 2;
        const std::string stanza = hostStatus.substr(at, end - at);
        const std::string package = Between(stanza, "Package: ", '\n');
        if (stanza.rfind("Package: ", 0) == 0 && wanted.count(package) != 0) {
            status += stanza;
            const bool same = stanza.find("\nMulti-Arch: same") != std::string::npos;
            const std::string arch = Between(stanza, "\nArchitecture: ", '\n');
            // The files the host package owns are not dpkg's business here: an empty list.
            nubilo::test::WriteFile(db / "info" / (package + (same ? ":" + arch : "") + ".list"), "");
        }
        at = end;
    }
    nubilo::test::WriteFile(db / "status", status);
    return root;
}

int Dpkg(const ScratchDir& dir, const fs::path& root, const std::string& arguments)
{
    return Shell("timeout 120 dpkg --root=" + Quote(root) + " --log=/dev/null " + arguments + " >>" +
                 Quote(dir / "dpkg.txt") + " 2>&1");
}

// Everything in root but dpkg's own database.
std::vector<std::string> FilesOutsideTheDatabase(const fs::path& root)
{
    std::vector<std::string> files;
    for (auto it = fs::recursive_directory_iterator(root); it != fs::recursive_directory_iterator(); ++it) {
        const fs::path relative = fs::relative(it->path(), root);
        if (relative.string().rfind("var", 0) == 0) continue;
        files.push_back(relative.string());
    }
    return files;
}

TEST(Package, InstallsAsAGameAndPurgesCleanlyInAScratchRoot)
{
    REQUIRE_TOOLS(std::string(kPackageTools) + " dpkg");
    if (!fs::is_regular_file("/var/lib/dpkg/status")) GTEST_SKIP() << "no dpkg database on this system";
    ScratchDir dir;
    const fs::path deb = MakePackage(dir);
    ASSERT_FALSE(deb.empty());
    const std::string depends = Field(dir, deb, "Depends");
    EXPECT_NE(depends.find("libsdl2"), std::string::npos) << depends;
    EXPECT_NE(depends.find("libexpat1"), std::string::npos) << depends;
    EXPECT_EQ(Field(dir, deb, "Section"), "games");
    EXPECT_EQ(Field(dir, deb, "Recommends"), "zenity") << "the about box under Wayland";

    const fs::path root = MakeDpkgRoot(dir, depends);
    ASSERT_EQ(Dpkg(dir, root, "--install " + Quote(deb)), 0) << dir.Read("dpkg.txt");
    EXPECT_EQ(dir.Read("dpkg.txt").find("warning"), std::string::npos) << dir.Read("dpkg.txt");
    const fs::path usr = root / "usr";
    ASSERT_TRUE(fs::is_symlink(usr / "games/nubilo"));
    EXPECT_EQ(fs::read_symlink(usr / "games/nubilo"), fs::path("../lib/games/nubilo/nubilo"));
    EXPECT_TRUE(fs::is_regular_file(usr / "lib/games/nubilo/nubilo"));
    EXPECT_EQ(fs::read_symlink(usr / "lib/games/nubilo/Nubilo_Config.txt"), fs::path("/etc/nubilo/Nubilo_Config.txt"));
    EXPECT_EQ(ReadFile(root / "etc/nubilo/Nubilo_Config.txt"), ReadFile(NUBILO_SOURCE_DIR "/Nubilo_Config.txt"));
    // The XScreenSaver hack where Debian's xscreensaver looks, with its settings.
    EXPECT_EQ(fs::read_symlink(usr / "libexec/xscreensaver/nubilo"), fs::path("../../lib/games/nubilo/nubilo"));
    EXPECT_TRUE(fs::is_regular_file(usr / "libexec/xscreensaver/nubilo"));
    const std::string hackSettings = ReadFile(usr / "share/xscreensaver/config/nubilo.xml");
    EXPECT_NE(hackSettings.find("<screensaver name=\"nubilo\""), std::string::npos) << hackSettings;
    EXPECT_NE(hackSettings.find("<command arg=\"--root\"/>"), std::string::npos) << hackSettings;
    EXPECT_TRUE(fs::is_regular_file(usr / "share/doc/nubilo/copyright"));
    EXPECT_TRUE(fs::is_regular_file(usr / "share/doc/nubilo/changelog.gz"));
    EXPECT_TRUE(fs::is_regular_file(usr / "share/icons/hicolor/scalable/apps/nubilo.svg"));
    for (const int size : {16, 32, 48, 64, 128, 256}) {
        const std::string side = std::to_string(size);
        nubilo::test::RgbImage icon;
        EXPECT_TRUE(nubilo::test::ReadPng((usr / "share/icons/hicolor" / (side + "x" + side) / "apps/nubilo.png").string(), icon))
            << size;
        EXPECT_EQ(icon.width, size);
        EXPECT_EQ(icon.height, size);
    }
    const std::string entry = ReadFile(usr / "share/applications/nubilo.desktop");
    EXPECT_NE(entry.find("\nExec=/usr/games/nubilo --state-dir\n"), std::string::npos) << entry;
    // Its full-screen action, at the desktop's size.
    EXPECT_NE(entry.find("\nExec=/usr/games/nubilo --state-dir --fullscreen --screen=desktop/3\n"), std::string::npos)
        << entry;
    ASSERT_EQ(Shell("dpkg-query --admindir=" + Quote(root / "var/lib/dpkg") + " -W -f='${Conffiles}' nubilo >" +
                    Quote(dir / "conffiles.txt")),
              0);
    EXPECT_NE(dir.Read("conffiles.txt").find("/etc/nubilo/Nubilo_Config.txt"), std::string::npos)
        << dir.Read("conffiles.txt");

    // Removing keeps the configuration, as for any conffile; purging takes it too and leaves
    // nothing behind.
    ASSERT_EQ(Dpkg(dir, root, "--remove nubilo"), 0) << dir.Read("dpkg.txt");
    EXPECT_EQ(FilesOutsideTheDatabase(root),
              (std::vector<std::string>{"etc", "etc/nubilo", "etc/nubilo/Nubilo_Config.txt"}));
    ASSERT_EQ(Dpkg(dir, root, "--purge nubilo"), 0) << dir.Read("dpkg.txt");
    EXPECT_TRUE(FilesOutsideTheDatabase(root).empty()) << testing::PrintToString(FilesOutsideTheDatabase(root));
}

TEST(Package, TheInstalledGameReadsTheConfigurationInEtc)
{
    REQUIRE_TOOLS(std::string(kPackageTools) + " dpkg unshare mount");
    if (geteuid() != 0) GTEST_SKIP() << "needs root: the run sees the scratch root's /etc through an overlay mount";
    if (!fs::is_regular_file("/var/lib/dpkg/status")) GTEST_SKIP() << "no dpkg database on this system";
    // A chroot whose / is no mount point, or a container, may allow no mount namespace of our own.
    if (Shell("unshare --mount true >/dev/null 2>&1") != 0)
        GTEST_SKIP() << "no private mount namespace here (unshare --mount fails)";
    ScratchDir dir;
    const fs::path deb = MakePackage(dir);
    ASSERT_FALSE(deb.empty());
    const fs::path root = MakeDpkgRoot(dir, Field(dir, deb, "Depends"));
    ASSERT_EQ(Dpkg(dir, root, "--install " + Quote(deb)), 0) << dir.Read("dpkg.txt");

    // An administrator's edit: a red exit button.
    const fs::path conffile = root / "etc/nubilo/Nubilo_Config.txt";
    std::string config = ReadFile(conffile);
    const std::string button = "<exit_button enabled=\"1\" r=\"0.0\" g=\"0.125\" b=\"1.0\"/>";
    ASSERT_NE(config.find(button), std::string::npos);
    config.replace(config.find(button), button.size(), "<exit_button r=\"1.0\" g=\"0.0\" b=\"0.0\"/>");
    nubilo::test::WriteFile(conffile, config);

    // The game started as users start it, by /usr/games/nubilo, in a mount namespace whose /etc
    // shows the scratch root's files over the host's.
    dir.Write("start.sh", "#!/bin/sh\nexec unshare --mount sh -c 'mount -t overlay overlay -o lowerdir=\"$1\":/etc /etc && exec \"$2\"' sh " +
                              Quote(root / "etc") + " " + Quote(root / "usr/games/nubilo") + "\n");
    fs::permissions(dir / "start.sh", fs::perms::owner_all);
    nubilo::test::ProgramOptions options;
    options.workingDir = dir / "run";
    fs::create_directories(options.workingDir);
    nubilo::test::WriteFile(options.workingDir / "script.txt", nubilo::test::kShortRun);
    options.environment["NUBILO_INPUT"] = "script.txt";
    options.executable = dir / "start.sh";
    const auto result = nubilo::test::RunProgram(options);
    ASSERT_EQ(result.exitCode, 0) << result.output;
    EXPECT_EQ(result.output.find("File not found"), std::string::npos) << result.output;
    EXPECT_EQ(result.output.find("in xml file"), std::string::npos) << result.output;
    EXPECT_NE(result.output.find("Project homepage : " NUBILO_HOMEPAGE_SETTING), std::string::npos) << result.output;
    nubilo::test::RgbImage shot;
    ASSERT_TRUE(nubilo::test::ReadPng((options.workingDir / "shot.png").string(), shot)) << result.output;
    const auto colour = nubilo::test::ButtonColour(shot);
    EXPECT_EQ(colour.r, 255);
    EXPECT_EQ(colour.g, 0);
    EXPECT_EQ(colour.b, 0);
    const std::string report = ReadFile(options.workingDir / "RunInfo.txt");
    EXPECT_NE(report.find("Num Frames : "), std::string::npos) << report;
    EXPECT_EQ(report.find("Num Frames : 0\r\n"), std::string::npos) << report;
}

}  // namespace
