// The loader: where it looks, what it reads, how it routes elements and what it reports.
#include "config/file_loader.h"
#include "tests/support/fake_executable_dir.h"
#include "tests/support/case_name.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <ostream>
#include <sys/stat.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace {

using nubilo::test::FakeExecutableDir;
using nubilo::test::kConfigName;
using Calls = std::vector<std::string>;

// Records every callback as "<label> start|end <name>@<depth of the loading object>".
class Recorder : public cFileLoader {
public:
    Recorder(const char* label, Calls& calls, const cFileLoader* depthOf = nullptr)
        : mLabel(label), mCalls(calls), mDepthOf(depthOf != nullptr ? depthOf : this)
    {
    }
    void OnStartElement(const char* name, const char** attributes) override
    {
        Record("start", name);
        if (mPushOn == name) PushHandler(mPushed, name, attributes);
    }
    void OnEndElement(const char* name) override { Record("end", name); }

    std::string mPushOn;  // the element at which mPushed takes over
    cFileLoader* mPushed = nullptr;

private:
    void Record(const char* what, const char* name)
    {
        mCalls.push_back(mLabel + " " + what + " " + name + "@" + std::to_string(mDepthOf->mDepth));
    }
    std::string mLabel;
    Calls& mCalls;
    const cFileLoader* mDepthOf;
};

TEST(FileLoader, MissingFileIsOneLineAndNoCallback)
{
    FakeExecutableDir dir;
    Calls calls;
    Recorder loader("L", calls);
    EXPECT_EQ(loader.Load(kConfigName), 0);
    EXPECT_EQ(dir.Lines(), std::vector<std::string>{"File not found Nubilo_Config.txt\n"});
    EXPECT_TRUE(calls.empty());
}

struct BrokenCase {
    const char* fixture;
    const char* line;
    Calls callsBeforeError;
    int depthAfter;
};

// Names the case where a test reports its parameter (instead of its raw bytes).
void PrintTo(const BrokenCase& c, std::ostream* os) { *os << c.fixture; }

class BrokenDocument : public ::testing::TestWithParam<BrokenCase> {};

TEST_P(BrokenDocument, ReportsCodeTextAndBareNameAfterTheElementsBefore)
{
    const BrokenCase& c = GetParam();
    FakeExecutableDir dir;
    dir.CopyFixture(c.fixture);
    Calls calls;
    Recorder loader("L", calls);
    EXPECT_EQ(loader.Load(kConfigName), 0);
    EXPECT_EQ(dir.Lines(), std::vector<std::string>{c.line});
    EXPECT_EQ(calls, c.callsBeforeError);
    EXPECT_EQ(loader.mDepth, c.depthAfter);
}

INSTANTIATE_TEST_SUITE_P(
    Fixtures, BrokenDocument,
    ::testing::Values(
        BrokenCase{"empty.xml", "Error 3:no element found in xml file Nubilo_Config.txt\n", {}, 0},
        BrokenCase{"malformed.xml",
                   "Error 4:not well-formed (invalid token) in xml file Nubilo_Config.txt\n",
                   {"L start config@1", "L start first@2", "L end first@2", "L start second@2"},
                   2},
        BrokenCase{"junk_after.xml",
                   "Error 9:junk after document element in xml file Nubilo_Config.txt\n",
                   {"L start config@1", "L start inside@2", "L end inside@2", "L end config@1"},
                   0},
        BrokenCase{"unknown_encoding.xml", "Error 18:unknown encoding in xml file Nubilo_Config.txt\n", {}, 0}),
    [](const auto& info) { return nubilo::test::CaseName(info.index, info.param.fixture); });

TEST(FileLoader, DepthIsRaisedBeforeEachStartAndLoweredAfterEachEnd)
{
    FakeExecutableDir dir;
    dir.CopyFixture("nested.xml");
    Calls calls;
    Recorder loader("L", calls);
    EXPECT_EQ(loader.Load(kConfigName), 1);
    EXPECT_TRUE(dir.Lines().empty());
    EXPECT_EQ(calls, (Calls{"L start a@1", "L start b@2", "L start c@3", "L end c@3", "L end b@2", "L start d@2",
                            "L end d@2", "L end a@1"}));
    EXPECT_EQ(loader.mDepth, 0);
}

TEST(FileLoader, PushedHandlerTakesTheSubtreeAndTheLoaderGetsItsEnd)
{
    FakeExecutableDir dir;
    dir.CopyFixture("nested.xml");
    Calls calls;
    Recorder loader("L", calls);
    Recorder handler("H", calls, &loader);
    loader.mPushOn = "b";
    loader.mPushed = &handler;
    EXPECT_EQ(loader.Load(kConfigName), 1);
    // The loader's own start of b is where it pushes; H then gets b's start from the push.
    EXPECT_EQ(calls, (Calls{"L start a@1", "L start b@2", "H start b@2", "H start c@3", "H end c@3", "H end b@2",
                            "L end b@2", "L start d@2", "L end d@2", "L end a@1"}));
    EXPECT_TRUE(loader.mHandlerStack.empty());
    EXPECT_EQ(loader.mDepth, 0);
}

TEST(FileLoader, HandlerPushedOutsideAnyElementIsNeverPopped)
{
    FakeExecutableDir dir;
    dir.CopyFixture("nested.xml");
    Calls calls;
    Recorder loader("L", calls);
    Recorder handler("H", calls, &loader);
    loader.PushHandler(&handler, "outside", nullptr);
    const Calls onePass{"H start a@1", "H start b@2", "H start c@3", "H end c@3",
                        "H end b@2",   "H start d@2", "H end d@2",   "H end a@1"};
    Calls expected{"H start outside@0"};
    for (int pass = 0; pass < 2; ++pass) {
        EXPECT_EQ(loader.Load(kConfigName), 1);
        expected.insert(expected.end(), onePass.begin(), onePass.end());
        EXPECT_EQ(calls, expected);
        ASSERT_EQ(loader.mHandlerStack.size(), 1u);
        EXPECT_EQ(loader.mHandlerStack.back().depth, 0);
    }
}

TEST(FileLoader, TenThousandLevelsOfNesting)
{
    FakeExecutableDir dir;
    constexpr int kLevels = 10000;
    std::string text;
    for (int i = 0; i < kLevels; ++i) text += "<e>";
    for (int i = 0; i < kLevels; ++i) text += "</e>";
    dir.Write(text);
    Calls calls;
    Recorder loader("L", calls);
    Recorder handler("H", calls, &loader);
    loader.mPushOn = "e";  // the outermost element hands the whole tree to the handler
    loader.mPushed = &handler;
    EXPECT_EQ(loader.Load(kConfigName), 1);
    // Every start and end reaches the handler; the loader sees the outermost start and end too.
    EXPECT_EQ(calls.size(), 2u * kLevels + 2);
    EXPECT_EQ(calls.back(), "L end e@1");
    EXPECT_TRUE(loader.mHandlerStack.empty());
    EXPECT_EQ(loader.mDepth, 0);
}

// Module paths relative to the scratch directory, and where the file must be to be found.
struct SeparatorCase {
    const char* label;
    const char* modulePath;
    const char* configPath;
};

// Names the case where a test reports its parameter (instead of its raw bytes).
void PrintTo(const SeparatorCase& c, std::ostream* os) { *os << c.label; }

class Separators : public ::testing::TestWithParam<SeparatorCase> {};

TEST_P(Separators, CutAfterTheLastOfEitherKind)
{
    FakeExecutableDir dir;
    const std::filesystem::path config = dir.Path() / GetParam().configPath;
    std::filesystem::create_directories(config.parent_path());
    std::ofstream(config) << "<root/>";
    nubilo::platform::SetModulePathForTesting((dir.Path() / GetParam().modulePath).string().c_str());
    Calls calls;
    Recorder loader("L", calls);
    EXPECT_EQ(loader.Load(kConfigName), 1);
    EXPECT_EQ(calls, (Calls{"L start root@1", "L end root@1"}));
}

// A backslash is an ordinary byte of a file name on this host, so "a/b\" + name names the file
// "b\Nubilo_Config.txt" in the folder a, and "a\b/" the folder "a\b".
INSTANTIATE_TEST_SUITE_P(Paths, Separators,
                         ::testing::Values(SeparatorCase{"slash", "nubilo", "Nubilo_Config.txt"},
                                           SeparatorCase{"backslash_last", "a/b\\nubilo", "a/b\\Nubilo_Config.txt"},
                                           SeparatorCase{"slash_last", "a\\b/nubilo", "a\\b/Nubilo_Config.txt"}),
                         [](const auto& info) { return std::string(info.param.label); });

// Refusals before any file is opened: one line naming the file, result 0, nothing called.
struct RefusedCase {
    const char* label;
    std::string modulePath;
    const char* line;
};

// Names the case where a test reports its parameter (instead of its raw bytes).
void PrintTo(const RefusedCase& c, std::ostream* os) { *os << c.label; }

class RefusedPath : public ::testing::TestWithParam<RefusedCase> {};

TEST_P(RefusedPath, OneLineAndZero)
{
    FakeExecutableDir dir;
    nubilo::platform::SetModulePathForTesting(GetParam().modulePath.c_str());
    Calls calls;
    Recorder loader("L", calls);
    EXPECT_EQ(loader.Load(kConfigName), 0);
    EXPECT_EQ(dir.Lines(), std::vector<std::string>{GetParam().line});
    EXPECT_TRUE(calls.empty());
}

std::string Repeat(const std::string& piece, int times)
{
    std::string s;
    for (int i = 0; i < times; ++i) s += piece;
    return s;
}

INSTANTIATE_TEST_SUITE_P(
    Paths, RefusedPath,
    ::testing::Values(
        // 300 bytes do not fit the 260-byte module path buffer.
        RefusedCase{"module_path_too_long", "/" + Repeat("d", 290) + "/nubilo", "Path too long for Nubilo_Config.txt\n"},
        // 142 UTF-16 units, but 272 bytes of UTF-8.
        RefusedCase{"module_path_too_long_as_utf8", "/tmp/" + Repeat("\xC3\xA9", 130) + "/nubilo",
                    "Path too long for Nubilo_Config.txt\n"},
        RefusedCase{"no_directory", "nubilo", "No executable directory to read Nubilo_Config.txt from\n"},
        // 243 bytes of directory and 17 of name: one more than the buffer holds with its terminator.
        RefusedCase{"joined_path_too_long", "/" + Repeat("d", 241) + "/nubilo", "Path too long for Nubilo_Config.txt\n"}),
    [](const auto& info) { return std::string(info.param.label); });

TEST(FileLoader, JoinedPathOfExactly259BytesIsRead)
{
    FakeExecutableDir dir;
    const std::size_t base = dir.Path().string().size() + 1;  // with its separator
    const std::size_t wanted = 259 - std::strlen(kConfigName) - 1;
    if (base + 1 > wanted) GTEST_SKIP() << "temporary directory path too long for this case";
    const std::filesystem::path deep = dir.Path() / std::string(wanted - base, 'd');
    ASSERT_EQ(deep.string().size(), wanted);
    std::filesystem::create_directory(deep);
    dir.Write("<root/>", deep);
    FakeExecutableDir::PlaceExecutable(deep);
    Calls calls;
    Recorder loader("L", calls);
    EXPECT_EQ(loader.Load(kConfigName), 1);
    EXPECT_TRUE(dir.Lines().empty());
    EXPECT_EQ(calls.size(), 2u);

    // One byte more no longer fits.
    const std::filesystem::path deeper = dir.Path() / std::string(wanted - base + 1, 'd');
    std::filesystem::create_directory(deeper);
    dir.Write("<root/>", deeper);
    FakeExecutableDir::PlaceExecutable(deeper);
    EXPECT_EQ(loader.Load(kConfigName), 0);
    EXPECT_EQ(dir.Lines(), std::vector<std::string>{"Path too long for Nubilo_Config.txt\n"});
    EXPECT_EQ(calls.size(), 2u);
}

TEST(FileLoader, FileOfOneMebibyteIsReadOneByteMoreIsRefused)
{
    FakeExecutableDir dir;
    constexpr std::size_t kLimit = 1024 * 1024;
    std::string text = "<root/>";
    text.resize(kLimit, ' ');  // white space after the root element is allowed
    dir.Write(text);
    Calls calls;
    Recorder loader("L", calls);
    EXPECT_EQ(loader.Load(kConfigName), 1);
    EXPECT_TRUE(dir.Lines().empty());

    dir.Write(text + " ");
    calls.clear();
    EXPECT_EQ(loader.Load(kConfigName), 0);
    EXPECT_EQ(dir.Lines(), std::vector<std::string>{"File too large Nubilo_Config.txt (1048577 bytes, at most 1048576)\n"});
    EXPECT_TRUE(calls.empty());
}

TEST(FileLoader, FifoIsNotAFileAndDoesNotHang)
{
    FakeExecutableDir dir;
    const std::string fifo = (dir.Path() / kConfigName).string();
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    // No writer: an open that waited for one would never return.
    Calls calls;
    Recorder loader("L", calls);
    EXPECT_EQ(loader.Load(kConfigName), 0);
    EXPECT_EQ(dir.Lines(), std::vector<std::string>{"File not found Nubilo_Config.txt\n"});
    EXPECT_TRUE(calls.empty());
}

TEST(FileLoader, ShortReadIsAnErrorNotADocument)
{
    // sysfs files claim a size of a page and yield a few bytes.
    const char* source = "/sys/devices/system/cpu/online";
    if (!std::filesystem::exists(source)) GTEST_SKIP() << source << " is not there";
    FakeExecutableDir dir;
    std::filesystem::create_symlink(source, dir.Path() / kConfigName);
    Calls calls;
    Recorder loader("L", calls);
    EXPECT_EQ(loader.Load(kConfigName), 0);
    EXPECT_EQ(dir.Lines(), std::vector<std::string>{"Read error in file Nubilo_Config.txt\n"});
    EXPECT_TRUE(calls.empty());
}

TEST(FileLoader, DirectoryOfThatNameIsNotFound)
{
    FakeExecutableDir dir;
    std::filesystem::create_directory(dir.Path() / kConfigName);
    Calls calls;
    Recorder loader("L", calls);
    EXPECT_EQ(loader.Load(kConfigName), 0);
    EXPECT_EQ(dir.Lines(), std::vector<std::string>{"File not found Nubilo_Config.txt\n"});
    EXPECT_TRUE(calls.empty());
}

}  // namespace
