// The Debian package: built with CPack from this build, unpacked with dpkg -x into a scratch
// root, and the installed program run headless with the installed configuration.
#include "program_run.h"
#include "tests/support/file_text.h"
#include "tests/support/scratch_dir.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>

namespace {

namespace fs = std::filesystem;

int Shell(const std::string& command) { return std::system(command.c_str()); }

TEST(Package, InstallsTheProgramItsConfigurationDesktopEntryAndIcons)
{
    if (Shell("command -v dpkg-deb >/dev/null && command -v dpkg-shlibdeps >/dev/null") != 0)
        GTEST_SKIP() << "no dpkg tools here";
    nubilo::test::ScratchDir dir;
    const std::string out = (dir / "out").string();
    ASSERT_EQ(Shell("timeout 120 '" NUBILO_CPACK "' -G DEB --config '" NUBILO_CPACK_CONFIG "' -B '" + out + "' >'" +
                    (dir / "cpack.txt").string() + "' 2>&1"),
              0)
        << dir.Read("cpack.txt");
    fs::path deb;
    for (const auto& entry : fs::directory_iterator(out))
        if (entry.path().extension() == ".deb") deb = entry.path();
    ASSERT_FALSE(deb.empty()) << dir.Read("cpack.txt");

    // Dependencies come from the shared libraries the program links.
    ASSERT_EQ(Shell("dpkg-deb -f '" + deb.string() + "' Depends >'" + (dir / "depends.txt").string() + "'"), 0);
    EXPECT_NE(dir.Read("depends.txt").find("libsdl2"), std::string::npos) << dir.Read("depends.txt");
    EXPECT_NE(dir.Read("depends.txt").find("libexpat1"), std::string::npos) << dir.Read("depends.txt");

    const fs::path root = dir / "root";
    ASSERT_EQ(Shell("dpkg -x '" + deb.string() + "' '" + root.string() + "'"), 0);
    const fs::path usr = root / "usr";
    ASSERT_TRUE(fs::is_symlink(usr / "bin/nubilo"));
    EXPECT_EQ(fs::read_symlink(usr / "bin/nubilo"), fs::path("../lib/nubilo/nubilo"));
    EXPECT_TRUE(fs::is_regular_file(usr / "lib/nubilo/nubilo"));
    EXPECT_TRUE(fs::is_regular_file(usr / "lib/nubilo/Nubilo_Config.txt"));
    EXPECT_TRUE(fs::is_regular_file(usr / "share/applications/nubilo.desktop"));
    for (const char* size : {"16x16", "32x32", "48x48", "256x256"})
        EXPECT_TRUE(fs::is_regular_file(usr / "share/icons/hicolor" / size / "apps/nubilo.png")) << size;

    // Started through the link, the program finds the configuration beside the real file.
    nubilo::test::ProgramOptions options;
    options.workingDir = dir / "run";
    fs::create_directories(options.workingDir);
    options.executable = usr / "bin/nubilo";
    const auto result = nubilo::test::RunProgram(options);
    EXPECT_EQ(result.exitCode, 0) << result.output;
    EXPECT_EQ(result.output.find("File not found"), std::string::npos) << result.output;
    EXPECT_EQ(result.output.find("in xml file"), std::string::npos) << result.output;
    const std::string report = nubilo::test::ReadFile(options.workingDir / "RunInfo.txt");
    EXPECT_NE(report.find("Num Frames : "), std::string::npos) << report;
    EXPECT_EQ(report.find("Num Frames : 0\r\n"), std::string::npos) << report;
}

}  // namespace
