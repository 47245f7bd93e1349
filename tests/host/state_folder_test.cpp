/*
 * Checks how the state folder is chosen from the environment and which folders the program agrees
 * to enter. The first test hands StateFolderPath a lookup backed by a global map, so the real
 * environment need not be changed. The second lays out folders, links and owners in a fresh
 * scratch folder, calls EnterStateFolder, and compares the current folder, the modes and the exact
 * error line. Entering moves the current folder of the whole process, so the starting folder is
 * noted first and restored after each case.
 */
#include "host/output_file.h"
#include "host/state_folder.h"
#include "tests/support/scratch_dir.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <map>
#include <sys/stat.h>
#include <unistd.h>

namespace {

using nubilo::test::ScratchDir;
namespace fs = std::filesystem;

// Another user, for links and folders that are not the running user's; only root can make them.
constexpr uid_t kOtherUser = 65534;

// lstat reports on a link itself, not its target. A path that cannot be read gives 0, which never
// equals the 0700 expected below.
mode_t ModeOf(const fs::path& path)
{
    struct stat info{};
    return lstat(path.c_str(), &info) == 0 ? info.st_mode & 07777 : 0;
}

std::map<std::string, std::string> gEnvironment;
// Tells unset from empty as getenv does: nullptr for a missing name, "" for an empty value. The
// pointer leads into the map, so it holds only until gEnvironment is next assigned.
const char* Lookup(const char* name)
{
    const auto found = gEnvironment.find(name);
    return found == gEnvironment.end() ? nullptr : found->second.c_str();
}

TEST(StateFolder, WhereTheEnvironmentSaysRelativePathsIgnored)
{
    struct Case {
        std::map<std::string, std::string> environment;
        std::string folder;  // empty: none, with a reason
    };
    // An absolute XDG_STATE_HOME wins. A relative or empty one falls through to HOME, so
    // "relative" with "/h" gives "/h/.local/state/nubilo". If HOME is no absolute path either,
    // there is no folder.
    const Case cases[] = {
        {{{"XDG_STATE_HOME", "/s"}, {"HOME", "/h"}}, "/s/nubilo"},
        {{{"XDG_STATE_HOME", "relative"}, {"HOME", "/h"}}, "/h/.local/state/nubilo"},
        {{{"XDG_STATE_HOME", ""}, {"HOME", "/h"}}, "/h/.local/state/nubilo"},
        {{{"HOME", "/h"}}, "/h/.local/state/nubilo"},
        {{{"HOME", "relative/home"}}, ""},
        {{{"XDG_STATE_HOME", "rel"}, {"HOME", ""}}, ""},
        {{}, ""},
    };
    for (const Case& c : cases) {
        gEnvironment = c.environment;
        std::string error;
        EXPECT_EQ(nubilo::host::StateFolderPath(Lookup, error), c.folder) << error;
        // Exactly one of the two is filled: a folder without an error, or an error without a
        // folder.
        EXPECT_EQ(error.empty(), !c.folder.empty()) << c.folder << ": " << error;
    }
}

// The folder is entered, made where missing (each made part 0700), or refused with a line that
// names it and the part refused. Cases with another user's link or folder need root.
TEST(StateFolder, EntersOnlyAFolderNoOneElseControls)
{
    const bool root = geteuid() == 0;
    struct Case {
        const char* label;
        std::function<void(const fs::path&)> prepare;  // in the scratch folder
        const char* folder;                            // under it
        // The part named is where the walk stopped after following links: for the user's own link
        // "state" to "theirs" it is "theirs".
        const char* refusedAt;                         // nullptr: entered; else the part named
        const char* reason;
        bool needsRoot;
    };
    // The mode is set by chmod because the umask would cut bits from a mode given at creation.
    // Only the last part gets it. ASSERT_EQ leaves just this lambda, not the test.
    const auto mkdir = [](const fs::path& p, mode_t mode) {
        fs::create_directories(p);
        ASSERT_EQ(chmod(p.c_str(), mode), 0);
    };
    // A final folder of mode 0755 is accepted and tightened to 0700, but one that others can write
    // to is refused. On the way, a shared folder passes only with the sticky bit, which keeps
    // others from renaming or removing this user's entry.
    const Case cases[] = {
        {"all_made", [](const fs::path&) {}, "a/b/nubilo", nullptr, nullptr, false},
        {"own_made_private", [&](const fs::path& d) { mkdir(d / "s/nubilo", 0755); }, "s/nubilo", nullptr, nullptr, false},
        {"own_link", [&](const fs::path& d) { mkdir(d / "real", 0700); fs::create_directory_symlink("real", d / "s"); },
         "s/nubilo", nullptr, nullptr, false},
        {"sticky_shared_on_the_way", [&](const fs::path& d) { mkdir(d / "shared", 01777); }, "shared/mine/nubilo", nullptr,
         nullptr, false},
        {"shared_not_sticky", [&](const fs::path& d) { mkdir(d / "shared", 0777); }, "shared/mine/nubilo", "shared",
         "a folder that others can write to", false},
        {"itself_writable_by_others", [&](const fs::path& d) { mkdir(d / "s/nubilo", 0777); }, "s/nubilo", "s/nubilo",
         "a folder that others can write to", false},
        {"a_file_in_the_way", [](const fs::path& d) { std::fclose(std::fopen((d / "s").c_str(), "w")); }, "s/nubilo", "s",
         "Not a directory", false},
        {"link_loop", [](const fs::path& d) { fs::create_directory_symlink("s", d / "s"); }, "s/nubilo", "s",
         "Too many levels of symbolic links", false},
        // Another user's link in a sticky shared folder, to that user's open folder.
        {"others_link",
         [&](const fs::path& d) {
             mkdir(d / "shared", 01777);
             // Open to everyone, so following the link would succeed in making a folder here; the
             // check for "theirs/nubilo" below would then catch it.
             mkdir(d / "theirs", 0777);
             ASSERT_EQ(chown((d / "theirs").c_str(), kOtherUser, kOtherUser), 0);
             fs::create_directory_symlink(d / "theirs", d / "shared/state");
             // lchown changes the owner of the link; chown would follow it to "theirs".
             ASSERT_EQ(lchown((d / "shared/state").c_str(), kOtherUser, kOtherUser), 0);
         },
         "shared/state/nubilo", "shared/state", nubilo::host::kForeignLinkReason, true},
        {"own_link_to_others_folder",
         [&](const fs::path& d) {
             // Not writable by others, and reached by the user's own link, so only the owner of
             // the target can be the reason.
             mkdir(d / "theirs", 0755);
             ASSERT_EQ(chown((d / "theirs").c_str(), kOtherUser, kOtherUser), 0);
             fs::create_directory_symlink(d / "theirs", d / "state");
         },
         "state/nubilo", "theirs", "a folder that belongs to another user", true},
        {"others_folder_itself",
         [&](const fs::path& d) {
             mkdir(d / "s/nubilo", 0700);
             ASSERT_EQ(chown((d / "s/nubilo").c_str(), kOtherUser, kOtherUser), 0);
         },
         "s/nubilo", "s/nubilo", "a folder that belongs to another user", true},
    };
    const fs::path start = fs::current_path();
    for (const Case& c : cases) {
        if (c.needsRoot && !root) continue;  // only root can give a file to another user
        ScratchDir dir;
        c.prepare(dir.Path());
        const std::string folder = (dir / c.folder).string();
        std::string error;
        const bool entered = nubilo::host::EnterStateFolder(folder, error);
        const fs::path now = fs::current_path();
        // Goes back before any check, since a failed ASSERT leaves the test at once and the
        // scratch folder should not be the current one when it is dropped.
        fs::current_path(start);
        if (c.refusedAt == nullptr) {
            ASSERT_TRUE(entered) << c.label << ": " << error;
            // The current folder is reported with links resolved: for "own_link" it ends in
            // "real/nubilo", not "s/nubilo", hence canonical.
            EXPECT_EQ(now, fs::canonical(folder)) << c.label;
            EXPECT_EQ(ModeOf(folder), 0700u) << c.label;
            // Only here are the parts above the last one made by the code under test; elsewhere
            // the case may have prepared them with other modes.
            if (std::string(c.label) == "all_made") {
                for (const char* made : {"a", "a/b"}) EXPECT_EQ(ModeOf(dir / made), 0700u) << made;
            }
        } else {
            EXPECT_FALSE(entered) << c.label;
            EXPECT_EQ(now, start) << c.label << ": the current folder moved";
            const std::string at = (dir / c.refusedAt).string();
            // The refused part is added only where it differs from the folder:
            // "shared/mine/nubilo" gets " (at .../shared)", while a refused "s/nubilo" gets
            // nothing.
            const std::string where = at == folder ? "" : " (at " + at + ")";
            EXPECT_EQ(error, "--state-dir: cannot use the state folder " + folder + where + ": " + c.reason) << c.label;
            EXPECT_FALSE(fs::exists(dir / "theirs/nubilo")) << c.label << ": made in another user's folder";
        }
    }
}

}  // namespace
