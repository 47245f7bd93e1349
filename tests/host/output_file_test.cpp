// Output files: written whole beside the target, then put in its place; never anything else.
#include "host/output_file.h"

#include "tests/support/scratch_dir.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <set>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace {

using nubilo::host::OutputFile;
using nubilo::test::ScratchDir;

// Another user, for files and links that are not the running user's; only root can make them.
constexpr uid_t kOtherUser = 65534;

// Opens, writes and commits in one go. A refused Open returns before the stream is touched, and
// reason then carries the failing step's message for the caller's assertion.
bool WriteWhole(const std::string& path, const std::string& text, std::string& reason)
{
    OutputFile file;
    if (!file.Open(path, reason)) return false;
    std::fputs(text.c_str(), file.Stream());
    return file.Commit(reason);
}

// Counts direct children only, so a subfolder is one entry whatever it holds. Links count as
// themselves even when dangling, and dot names count too, which is how a leftover temporary would
// show up in the totals below.
std::size_t Entries(const std::filesystem::path& dir)
{
    return static_cast<std::size_t>(std::distance(std::filesystem::directory_iterator(dir), {}));
}

TEST(OutputFile, ReplacesWholeKeepsModeAndFollowsALink)
{
    ScratchDir dir;
    std::string reason;
    ASSERT_TRUE(WriteWhole((dir / "new.txt").string(), "one", reason)) << reason;
    EXPECT_EQ(dir.Read("new.txt"), "one");

    dir.Write("old.txt", "a longer older text");
    // 0640 differs from the 0644 a new file gets under the common umask 022, so a replacement that
    // forgot the old mode would be noticed.
    ASSERT_EQ(chmod((dir / "old.txt").c_str(), 0640), 0);
    ASSERT_TRUE(WriteWhole((dir / "old.txt").string(), "two", reason)) << reason;
    EXPECT_EQ(dir.Read("old.txt"), "two");
    struct stat info{};
    ASSERT_EQ(stat((dir / "old.txt").c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 07777, 0640u);

    std::filesystem::create_directory(dir / "real");
    dir.Write("real/target.txt", "before");
    std::filesystem::create_symlink(dir / "real" / "target.txt", dir / "link.txt");
    ASSERT_TRUE(WriteWhole((dir / "link.txt").string(), "three", reason)) << reason;
    // Putting a new file in place under the link's own name would replace the link, so the path
    // has to be resolved to its target first.
    EXPECT_TRUE(std::filesystem::is_symlink(dir / "link.txt"));
    EXPECT_EQ(dir.Read("real/target.txt"), "three");

    // Relative links are read from their own folder, hop by hop; a dangling one makes its file.
    std::filesystem::create_symlink("../link.txt", dir / "real" / "back.txt");
    // The chain runs chain.txt, real/back.txt, ../link.txt, real/target.txt. The third hop is
    // right only when read from real/; read from the folder of chain.txt it would lead out of the
    // scratch folder.
    std::filesystem::create_symlink("real/back.txt", dir / "chain.txt");
    ASSERT_TRUE(WriteWhole((dir / "chain.txt").string(), "four", reason)) << reason;
    EXPECT_EQ(dir.Read("real/target.txt"), "four");
    std::filesystem::create_symlink("real/made.txt", dir / "to_new.txt");
    ASSERT_TRUE(WriteWhole((dir / "to_new.txt").string(), "five", reason)) << reason;
    EXPECT_EQ(dir.Read("real/made.txt"), "five");
    // The three are target.txt, back.txt and made.txt.
    EXPECT_EQ(Entries(dir / "real"), 3u) << "no temporary left";
}

TEST(OutputFile, AbandonedOrRefusedLeavesTheTargetAsItWas)
{
    ScratchDir dir;
    dir.Write("kept.txt", "kept");
    {
        // The inner scope makes the destructor run before the checks, since it is the destructor
        // that has to drop the half-written text.
        OutputFile file;
        std::string reason;
        ASSERT_TRUE(file.Open((dir / "kept.txt").string(), reason)) << reason;
        std::fputs("half", file.Stream());
    }  // never committed
    EXPECT_EQ(dir.Read("kept.txt"), "kept");
    EXPECT_EQ(Entries(dir.Path()), 1u) << "nothing left beside it";

    struct Case {
        const char* label;
        std::string path;
        std::string reason;
        bool needsRoot;
    };
    // A plain open of a fifo for writing waits for a reader, and there is none here, so a missing
    // refusal would hang the test rather than fail it.
    ASSERT_EQ(mkfifo((dir / "fifo").c_str(), 0600), 0);
    std::filesystem::create_directory(dir / "folder");
    std::filesystem::create_symlink("/dev/null", dir / "device");
    // Unlike to_new.txt above, whose folder exists, this link points into a folder that is
    // missing, so there is nowhere to make the file.
    std::filesystem::create_symlink(dir / "nowhere" / "x", dir / "dangling");
    std::filesystem::create_symlink("folder/", dir / "to_folder");
    std::filesystem::create_symlink("loop", dir / "loop");
    // Another user's link, even to the user's own file, and one met halfway along the user's own.
    std::filesystem::create_symlink(dir / "kept.txt", dir / "others");
    std::filesystem::create_symlink("others", dir / "via_others");
    // lchown changes the link itself; chown would follow it and give kept.txt away. If the user is
    // not root, or the change fails, the two cases that need it are skipped.
    const bool root = geteuid() == 0 && lchown((dir / "others").c_str(), kOtherUser, kOtherUser) == 0;
    // Reasons are compared word for word; apart from the regular file and foreign link ones, they
    // are the system's own error texts.
    const Case cases[] = {
        {"fifo", (dir / "fifo").string(), "not a regular file", false},
        {"folder", (dir / "folder").string(), "Is a directory", false},
        {"device_by_link", (dir / "device").string(), "not a regular file", false},
        {"dangling_link", (dir / "dangling").string(), "No such file or directory", false},
        {"link_to_a_folder", (dir / "to_folder").string(), "Is a directory", false},
        {"link_loop", (dir / "loop").string(), "Too many levels of symbolic links", false},
        {"missing_folder", (dir / "nowhere" / "x").string(), "No such file or directory", false},
        {"empty", "", "No such file or directory", false},
        {"others_link", (dir / "others").string(), nubilo::host::kForeignLinkReason, true},
        {"others_link_on_the_way", (dir / "via_others").string(), nubilo::host::kForeignLinkReason, true},
    };
    for (const Case& c : cases) {
        if (c.needsRoot && !root) continue;  // only root can give a link to another user
        OutputFile file;
        std::string reason;
        EXPECT_FALSE(file.Open(c.path, reason)) << c.label;
        EXPECT_EQ(reason, c.reason) << c.label;
        EXPECT_EQ(file.Stream(), nullptr) << c.label;
    }
    EXPECT_EQ(dir.Read("kept.txt"), "kept");
    // kept.txt and the eight entries made above: fifo, folder, device, dangling, to_folder, loop,
    // others and via_others.
    EXPECT_EQ(Entries(dir.Path()), 9u) << "no temporary left";
}

TEST(OutputFile, KeepsOnlyTheSameUsersPermissionBitsAsFound)
{
    // Fixes what a fresh file gets: 0666 without 022 is 0644, the mode expected where another
    // user's file is replaced. The umask belongs to the whole process, so it is put back at the
    // end.
    const mode_t umaskWas = umask(022);
    ScratchDir dir;
    struct Case {
        const char* label;
        mode_t oldMode;
        bool othersFile;
        mode_t newMode;
    };
    // The user's own file keeps its permission bits but loses set-id and sticky, so 07755 becomes
    // 0755. 0664 must survive although the umask would cut it to 0644. From another user's file
    // nothing is carried over, neither the tighter 0600 nor the wider 06777.
    const Case cases[] = {
        {"own_private", 0600, false, 0600},
        {"own_set_id_and_sticky", 07755, false, 0755},
        {"own_group_write", 0664, false, 0664},
        {"others_private", 0600, true, 0644},
        {"others_set_id", 06777, true, 0644},
    };
    const bool root = geteuid() == 0;
    for (const Case& c : cases) {
        if (c.othersFile && !root) continue;  // only root can own a file as another user
        const auto path = dir / c.label;
        dir.Write(c.label, "old");
        if (c.othersFile) {
            ASSERT_EQ(chown(path.c_str(), kOtherUser, kOtherUser), 0);
        }
        // Comes after chown because a change of owner can clear the set-id bits this case relies
        // on.
        ASSERT_EQ(chmod(path.c_str(), c.oldMode), 0);
        std::string reason;
        ASSERT_TRUE(WriteWhole(path.string(), "new", reason)) << c.label << ": " << reason;
        struct stat info{};
        ASSERT_EQ(lstat(path.c_str(), &info), 0);
        EXPECT_EQ(info.st_mode & 07777, c.newMode) << c.label << ": " << std::oct << (info.st_mode & 07777);
        // The old file is replaced, not rewritten, so even another user's file ends up owned by
        // the running user.
        EXPECT_EQ(info.st_uid, geteuid()) << c.label;
    }
    umask(umaskWas);
}

TEST(OutputFile, TemporaryNamesStayWithinANameLength)
{
    for (const std::size_t length : {1u, 200u, 244u, 255u}) {
        const std::string base(length, 'n');
        const std::string name = nubilo::host::TemporaryName(base, 4194304, 4000000000u);
        ASSERT_EQ(name.rfind(".n", 0), 0u) << length;
        EXPECT_LE(name.size(), nubilo::host::kMaxNameBytes) << length;
        // The suffix is 23 bytes: 1 + 7 for the first number, 1 + 10 for the second, 4 for .tmp.
        // With the leading dot, a 255-byte base would reach 279, so the base is what gets
        // shortened.
        EXPECT_EQ(name.substr(name.size() - 23), ".4194304.4000000000.tmp") << "the unique part is never cut";
    }
}

// A temporary is where a signal handler finds it, and only while it is one.
TEST(OutputFile, TemporariesInFlightAreRemovedOnRequest)
{
    ScratchDir dir;
    OutputFile file;
    std::string reason;
    ASSERT_TRUE(file.Open((dir / "out.txt").string(), reason)) << reason;
    // The single entry is the temporary; out.txt does not exist before a commit.
    ASSERT_EQ(Entries(dir.Path()), 1u);
    nubilo::host::RemoveTemporariesInFlight();
    EXPECT_EQ(Entries(dir.Path()), 0u);
    // Runs with the temporary already gone from the folder.
    file.Abandon();

    ASSERT_TRUE(WriteWhole((dir / "done.txt").string(), "done", reason)) << reason;
    nubilo::host::RemoveTemporariesInFlight();
    EXPECT_EQ(dir.Read("done.txt"), "done") << "a committed file is no temporary";
}

// Gives the candidate name for a number, so 4 becomes N_4.tga; CommitFirstFree is handed this
// function to try names with.
std::string Numbered(unsigned n) { return "N_" + std::to_string(n) + ".tga"; }

TEST(OutputFile, FirstFreeNameSkipsAnythingThereAndIsClaimedOnce)
{
    ScratchDir dir;
    dir.Write("N_0.tga", "kept");
    std::filesystem::create_directory(dir / "N_1.tga");
    // A dangling link looks absent to a check that follows links, yet its name is taken and must
    // be skipped.
    std::filesystem::create_symlink(dir / "nowhere", dir / "N_2.tga");
    ASSERT_EQ(mkfifo((dir / "N_3.tga").c_str(), 0600), 0);
    OutputFile file;
    std::string reason;
    std::string name;
    ASSERT_TRUE(file.OpenInFolder(dir.Path().string(), "N.tga", reason)) << reason;
    std::fputs("first", file.Stream());
    // Numbers 0 to 3 are taken by a file, a folder, a link and a fifo, so 4 is the first free one.
    ASSERT_TRUE(file.CommitFirstFree(Numbered, 10, name, reason)) << reason;
    EXPECT_EQ(name, "N_4.tga");
    EXPECT_EQ(dir.Read("N_4.tga"), "first");
    EXPECT_EQ(dir.Read("N_0.tga"), "kept");
    EXPECT_TRUE(std::filesystem::is_symlink(dir / "N_2.tga"));

    ASSERT_TRUE(file.OpenInFolder(dir.Path().string(), "N.tga", reason)) << reason;
    // The limit is a count: 5 allows N_0 to N_4, all taken by now. Were it inclusive, N_5 would be
    // free and this would succeed.
    EXPECT_FALSE(file.CommitFirstFree(Numbered, 5, name, reason));
    EXPECT_EQ(reason, nubilo::host::kNoFreeNameReason);
    EXPECT_EQ(Entries(dir.Path()), 5u) << "no temporary left";

    // Writers racing for the numbers each get their own, and none overwrites another's.
    constexpr unsigned kWriters = 8;
    constexpr unsigned kEach = 6;
    ScratchDir race;
    // One list for each writer, sized before the threads start, so each thread appends only to its
    // own and no lock is needed.
    std::vector<std::vector<std::string>> taken(kWriters);
    std::vector<std::thread> writers;
    for (unsigned w = 0; w < kWriters; ++w)
        writers.emplace_back([&, w] {
            for (unsigned i = 0; i < kEach; ++i) {
                OutputFile mine;
                std::string why;
                std::string got;
                if (!mine.OpenInFolder(race.Path().string(), "N.tga", why)) continue;
                // The text names writer and turn, such as 3.5, so reading it back shows whose file
                // ended up under the name.
                std::fprintf(mine.Stream(), "%u.%u", w, i);
                // 8 writers times 6 files is 48 names for 48 files, with none to spare: a skipped
                // number would leave some writer without a name. Failures are not reported here
                // but show up as a short list after the join.
                if (mine.CommitFirstFree(Numbered, kWriters * kEach, got, why)) taken[w].push_back(got);
            }
        });
    for (std::thread& t : writers) t.join();
    std::set<std::string> names;
    for (unsigned w = 0; w < kWriters; ++w) {
        ASSERT_EQ(taken[w].size(), kEach) << w;
        for (unsigned i = 0; i < kEach; ++i) {
            EXPECT_TRUE(names.insert(taken[w][i]).second) << taken[w][i] << " taken twice";
            EXPECT_EQ(race.Read(taken[w][i]), std::to_string(w) + "." + std::to_string(i)) << taken[w][i];
        }
    }
    EXPECT_EQ(Entries(race.Path()), kWriters * kEach);
}

}  // namespace
