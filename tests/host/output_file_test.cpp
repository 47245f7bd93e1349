// Output files: written whole beside the target, then put in its place; never anything else.
#include "host/output_file.h"

#include "tests/support/scratch_dir.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <sys/stat.h>

namespace {

using nubilo::host::OutputFile;
using nubilo::test::ScratchDir;

bool WriteWhole(const std::string& path, const std::string& text, std::string& reason)
{
    OutputFile file;
    if (!file.Open(path, reason)) return false;
    std::fputs(text.c_str(), file.Stream());
    return file.Commit(reason);
}

TEST(OutputFile, ReplacesWholeKeepsModeAndFollowsALink)
{
    ScratchDir dir;
    std::string reason;
    ASSERT_TRUE(WriteWhole((dir / "new.txt").string(), "one", reason)) << reason;
    EXPECT_EQ(dir.Read("new.txt"), "one");

    dir.Write("old.txt", "a longer older text");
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
    EXPECT_TRUE(std::filesystem::is_symlink(dir / "link.txt"));
    EXPECT_EQ(dir.Read("real/target.txt"), "three");
}

TEST(OutputFile, AbandonedOrRefusedLeavesTheTargetAsItWas)
{
    ScratchDir dir;
    dir.Write("kept.txt", "kept");
    {
        OutputFile file;
        std::string reason;
        ASSERT_TRUE(file.Open((dir / "kept.txt").string(), reason)) << reason;
        std::fputs("half", file.Stream());
    }  // never committed
    EXPECT_EQ(dir.Read("kept.txt"), "kept");
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.Path()), {}), 1) << "nothing left beside it";

    struct Case {
        const char* label;
        std::string path;
        std::string reason;
    };
    ASSERT_EQ(mkfifo((dir / "fifo").c_str(), 0600), 0);
    std::filesystem::create_directory(dir / "folder");
    std::filesystem::create_symlink("/dev/null", dir / "device");
    std::filesystem::create_symlink(dir / "nowhere" / "x", dir / "dangling");
    const Case cases[] = {
        {"fifo", (dir / "fifo").string(), "not a regular file"},
        {"folder", (dir / "folder").string(), "Is a directory"},
        {"device_by_link", (dir / "device").string(), "not a regular file"},
        {"dangling_link", (dir / "dangling").string(), "No such file or directory"},
        {"missing_folder", (dir / "nowhere" / "x").string(), "No such file or directory"},
        {"empty", "", "No such file or directory"},
    };
    for (const Case& c : cases) {
        OutputFile file;
        std::string reason;
        EXPECT_FALSE(file.Open(c.path, reason)) << c.label;
        EXPECT_EQ(reason, c.reason) << c.label;
        EXPECT_EQ(file.Stream(), nullptr) << c.label;
    }
}

TEST(OutputFile, TemporaryNamesStayWithinANameLengthAndNamesTakenIncludeDanglingLinks)
{
    for (const std::size_t length : {1u, 200u, 244u, 255u}) {
        const std::string base(length, 'n');
        const std::string name = nubilo::host::TemporaryNameBeside("dir/" + base, 4194304, 4000000000u);
        ASSERT_EQ(name.rfind("dir/.", 0), 0u) << length;
        EXPECT_LE(name.size() - 4, nubilo::host::kMaxNameBytes) << length;
        EXPECT_EQ(name.substr(name.size() - 23), ".4194304.4000000000.tmp") << "the unique part is never cut";
    }
    ScratchDir dir;
    std::filesystem::create_symlink(dir / "nowhere", dir / "dangling");
    EXPECT_TRUE(nubilo::host::NameTaken((dir / "dangling").string()));
    EXPECT_FALSE(nubilo::host::NameTaken((dir / "free").string()));
}

}  // namespace
