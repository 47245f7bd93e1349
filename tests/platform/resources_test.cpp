/*
 * Checks that resources registered as a table come back through the Win32-style loaders: strings,
 * accelerators, icons and the version record. The fixture registers kTable before each test and
 * afterwards clears both the table and any substituted module path, since both would otherwise
 * carry over into the next test. Version text takes three calls in a fixed order: ask for the
 * size, fill a block of that size, then query the block. Most failures are checked twice, by the
 * return value and by the last error.
 */
#include "platform/last_error.h"
#include "platform/module_path.h"
#include "platform/resources.h"
#include "platform/wide_text.h"

#include <gtest/gtest.h>

#include <climits>
#include <cstdlib>
#include <iterator>
#include <string>
#include <vector>

namespace {

using nubilo::platform::RegisterResources;
using nubilo::platform::ResourceTable;

// Id 2 is absent, and LoadString uses it as its unknown id. The two texts differ only in case, so
// returning the wrong entry still fails the comparison.
constexpr nubilo::platform::StringResource kStrings[] = {{1, u"Quorin"}, {3, u"QUORIN"}};
constexpr ACCEL kAccelerators[] = {{FVIRTKEY | FCONTROL, 'Q', IDOK}};
constexpr nubilo::platform::AcceleratorTableResource kTables[] = {{3, kAccelerators, 1}};
// Sized for the larger image, 32 x 32 = 1024 entries; the 16 x 16 image shares the same array.
constexpr std::uint8_t kIndices[32 * 32] = {};
constexpr std::uint32_t kColours[16] = {};
constexpr nubilo::platform::IconImage kImages[] = {{32, 32, 16, kIndices, kColours}, {16, 16, 16, kIndices, kColours}};
constexpr nubilo::platform::IconResource kIcons[] = {{101, kImages, 2}};
// Both rows carry the same table name, which is why the translation list further down holds one
// pair and not two.
constexpr nubilo::platform::VersionStringResource kVersion[] = {
    {u"080904b0", u"FileVersion", u"1, 0, 0, 2"},
    {u"080904b0", u"ProductName", u"Nubilo"},
};
constexpr ResourceTable kTable = {kStrings, std::size(kStrings), kTables, std::size(kTables),
                                  kIcons,   std::size(kIcons),   kVersion, std::size(kVersion)};
// Has strings but no version rows, so a table can be registered and the version lookup still has
// nothing to find.
constexpr ResourceTable kNoVersion = {kStrings, std::size(kStrings), nullptr, 0, nullptr, 0, nullptr, 0};

class Resources : public ::testing::Test {
protected:
    void SetUp() override { RegisterResources(&kTable); }
    // Tests swap the table or the module path without putting them back, so both are reset here
    // even when an assertion ended the test early.
    void TearDown() override
    {
        RegisterResources(nullptr);
        nubilo::platform::SetModulePathForTesting(nullptr);
    }
};

TEST_F(Resources, LoadString)
{
    // The size counts the terminator and the result does not: with size 4, "Quorin" is cut to
    // "Quo" and the result is 3. Size 7 is the smallest that holds all six characters.
    struct Case {
        const char* label;
        UINT id;
        int size;
        int result;
        std::u16string text;
        DWORD error;
    };
    const Case cases[] = {
        {"title", 1, 100, 6, u"Quorin", 0},
        {"class", 3, 100, 6, u"QUORIN", 0},
        {"exact fit", 1, 7, 6, u"Quorin", 0},
        {"cut to the buffer", 1, 4, 3, u"Quo", 0},
        {"one character buffer", 1, 1, 0, u"", 0},
        {"unknown id", 2, 100, 0, u"", ERROR_RESOURCE_NAME_NOT_FOUND},
    };
    for (const auto& c : cases) {
        SetLastError(0);
        WCHAR buffer[100];
        // The rest of the buffer is uninitialised. Starting with 'x' means the empty texts are
        // right only if the loader wrote a terminator, even for the unknown id.
        buffer[0] = u'x';
        EXPECT_EQ(LoadStringW(GetModuleHandleW(nullptr), c.id, buffer, c.size), c.result) << c.label;
        EXPECT_EQ(std::u16string(buffer), c.text) << c.label;
        EXPECT_EQ(GetLastError(), c.error) << c.label;
    }
}

TEST_F(Resources, LoadStringSizeZeroGivesTheResourceItself)
{
    // With size 0 the buffer argument is really the address of a pointer, which is set to the
    // stored text. The result is its length, and the text is read by that length, so the check
    // does not depend on a terminator.
    const WCHAR* text = nullptr;
    EXPECT_EQ(LoadStringW(nullptr, 3, reinterpret_cast<LPWSTR>(&text), 0), 6);
    ASSERT_NE(text, nullptr);
    EXPECT_EQ(std::u16string(text, 6), u"QUORIN");
}

TEST_F(Resources, WithoutATableNothingLoads)
{
    RegisterResources(nullptr);
    // Starts as non-empty, so the null checked below must have been written by the failed load.
    WCHAR buffer[10] = u"x";
    EXPECT_EQ(LoadStringW(nullptr, 1, buffer, 10), 0);
    EXPECT_EQ(buffer[0], 0);
    EXPECT_EQ(LoadAcceleratorsW(nullptr, MAKEINTRESOURCEW(3)), nullptr);
    EXPECT_EQ(LoadIconW(nullptr, MAKEINTRESOURCEW(101)), nullptr);
}

TEST_F(Resources, IconsAndAcceleratorsById)
{
    const HINSTANCE self = GetModuleHandleW(nullptr);
    EXPECT_NE(self, nullptr);
    EXPECT_NE(LoadIconW(self, MAKEINTRESOURCEW(101)), nullptr);
    EXPECT_EQ(nubilo::platform::RegisteredIcon(LoadIconW(self, MAKEINTRESOURCEW(101))), &kIcons[0]);
    // A valid address, but of an image and not of a registered icon. The handle has to be compared
    // with the table's icons, not simply cast back.
    EXPECT_EQ(nubilo::platform::RegisteredIcon(reinterpret_cast<HICON>(const_cast<nubilo::platform::IconImage*>(&kImages[0]))), nullptr);
    EXPECT_EQ(LoadIconW(self, MAKEINTRESOURCEW(102)), nullptr);
    // This is a pointer to a name, not a small number in a pointer's place, and the table knows
    // icons by number only.
    EXPECT_EQ(LoadIconW(self, u"named"), nullptr);
    EXPECT_NE(LoadAcceleratorsW(self, MAKEINTRESOURCEW(3)), nullptr);
    EXPECT_EQ(LoadAcceleratorsW(self, MAKEINTRESOURCEW(4)), nullptr);
    EXPECT_EQ(GetLastError(), ERROR_RESOURCE_NAME_NOT_FOUND);
    EXPECT_EQ(GetModuleHandleW(u"another.dll"), nullptr);
    EXPECT_EQ(GetLastError(), ERROR_MOD_NOT_FOUND);
}

// Gives an empty string on failure. The extra element leaves room for the terminator after a path
// of PATH_MAX characters.
std::u16string OwnPath()
{
    WCHAR path[PATH_MAX + 1];
    return GetModuleFileNameW(nullptr, path, PATH_MAX + 1) > 0 ? std::u16string(path) : std::u16string();
}

// The program's way to its version text, with the block sized as it sizes it.
bool QueryVersion(const std::u16string& path, const WCHAR* query, std::u16string& value, DWORD& error)
{
    // Cleared first so that an error left by an earlier call cannot show up in a case that expects
    // 0.
    SetLastError(0);
    value.clear();
    // Starts at 1 to show that the size call sets it to 0. The check stands before the test of the
    // size, so it holds for failing paths too.
    DWORD handle = 1;
    const DWORD size = GetFileVersionInfoSizeW(path.c_str(), &handle);
    EXPECT_EQ(handle, 0u);
    error = GetLastError();
    if (size == 0) return false;
    // Rounds up to whole 32-bit words, which also aligns the block: 10 bytes give (10 + 3) / 4 = 3
    // words, or 12 bytes.
    std::vector<std::uint32_t> block((size + 3) / 4);
    if (!GetFileVersionInfoW(path.c_str(), 0, size, block.data())) {
        error = GetLastError();
        return false;
    }
    void* text = nullptr;
    UINT length = 0;
    if (!VerQueryValueW(block.data(), query, &text, &length)) {
        error = GetLastError();
        EXPECT_EQ(text, nullptr);
        return false;
    }
    value = static_cast<const WCHAR*>(text);
    // The length counts the terminator: "1, 0, 0, 2" has 10 characters and is reported as 11.
    EXPECT_EQ(length, value.size() + 1);
    return true;
}

TEST_F(Resources, VersionRecordOfTheProgramsOwnFile)
{
    const std::u16string own = OwnPath();
    ASSERT_FALSE(own.empty());
    struct Case {
        const char* label;
        std::u16string path;
        const WCHAR* query;
        bool found;
        std::u16string value;
        DWORD error;
    };
    // The errors tell the failures apart. A file that exists but is not this program has no such
    // resource, a path with nothing there is a missing file, and an empty path is a bad argument.
    const Case cases[] = {
        {"file version", own, u"\\StringFileInfo\\080904b0\\FileVersion", true, u"1, 0, 0, 2", 0},
        {"case does not matter", own, u"\\stringfileinfo\\080904B0\\fileversion", true, u"1, 0, 0, 2", 0},
        {"another key", own, u"\\StringFileInfo\\080904b0\\ProductName", true, u"Nubilo", 0},
        {"missing key", own, u"\\StringFileInfo\\080904b0\\Comments", false, u"", ERROR_RESOURCE_TYPE_NOT_FOUND},
        {"missing table", own, u"\\StringFileInfo\\040904b0\\FileVersion", false, u"", ERROR_RESOURCE_TYPE_NOT_FOUND},
        {"another program", u"/bin/sh", u"\\StringFileInfo\\080904b0\\FileVersion", false, u"",
         ERROR_RESOURCE_TYPE_NOT_FOUND},
        {"no such file", u"/nonexistent/nubilo", u"\\StringFileInfo\\080904b0\\FileVersion", false, u"",
         ERROR_FILE_NOT_FOUND},
        {"empty path", u"", u"\\StringFileInfo\\080904b0\\FileVersion", false, u"", ERROR_INVALID_PARAMETER},
    };
    for (const auto& c : cases) {
        std::u16string value;
        DWORD error = 0;
        EXPECT_EQ(QueryVersion(c.path, c.query, value, error), c.found) << c.label;
        EXPECT_EQ(value, c.value) << c.label;
        EXPECT_EQ(error, c.error) << c.label;
    }
}

TEST_F(Resources, TranslationListsTheStringTables)
{
    const std::u16string own = OwnPath();
    const DWORD size = GetFileVersionInfoSizeW(own.c_str(), nullptr);
    std::vector<std::uint32_t> block((size + 3) / 4);
    ASSERT_TRUE(GetFileVersionInfoW(own.c_str(), 0, size, block.data()));
    void* data = nullptr;
    UINT length = 0;
    ASSERT_TRUE(VerQueryValueW(block.data(), u"\\VarFileInfo\\Translation", &data, &length));
    // This length is in bytes, not characters: one pair of two 16-bit numbers.
    ASSERT_EQ(length, 4u);
    const auto* pair = static_cast<const std::uint16_t*>(data);
    // The table name split in two: "080904b0" gives 0x0809 first and 0x04B0 second.
    EXPECT_EQ(pair[0], 0x0809);
    EXPECT_EQ(pair[1], 0x04B0);
}

TEST_F(Resources, VersionFallBacks)
{
    const std::u16string own = OwnPath();
    const DWORD size = GetFileVersionInfoSizeW(own.c_str(), nullptr);
    ASSERT_GT(size, 0u);
    // One word for each byte, so four times the room needed. The refusal below therefore comes
    // from the size passed in and not from a lack of memory.
    std::vector<std::uint32_t> block(size);
    EXPECT_FALSE(GetFileVersionInfoW(own.c_str(), 0, size - 1, block.data())) << "a cut block is refused";
    EXPECT_EQ(GetLastError(), ERROR_INSUFFICIENT_BUFFER);

    // These 64 bytes are no version block. Either half of the word taken as a length, 0xDEAD or
    // 0xBEEF, would lead far past the end, so the query has to check before it follows anything.
    std::vector<std::uint32_t> garbage(16, 0xDEADBEEF);
    void* data = nullptr;
    UINT length = 0;
    EXPECT_FALSE(VerQueryValueW(garbage.data(), u"\\StringFileInfo\\080904b0\\FileVersion", &data, &length));
    EXPECT_FALSE(VerQueryValueW(nullptr, u"\\", &data, &length));

    RegisterResources(&kNoVersion);
    EXPECT_EQ(GetFileVersionInfoSizeW(own.c_str(), nullptr), 0u);
    EXPECT_EQ(GetLastError(), ERROR_RESOURCE_TYPE_NOT_FOUND);
}

TEST_F(Resources, VersionFollowsTheModulePathStoodIn)
{
    // Nothing here creates this path, so the record has to be found by matching it with the module
    // path and not by looking on the disk.
    nubilo::platform::SetModulePathForTesting("/opt/elsewhere/nubilo");
    std::u16string value;
    DWORD error = 0;
    EXPECT_TRUE(QueryVersion(u"/opt/elsewhere/nubilo", u"\\StringFileInfo\\080904b0\\FileVersion", value, error));
    EXPECT_EQ(value, u"1, 0, 0, 2");
}

}  // namespace
