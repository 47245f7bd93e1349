// --help, the manual page, the README, docs/devices.md and the browser page's documentation name
// the same device settings as the settings table: every row in each, and no setting the table
// does not have.
#include "app/command_line.h"
#include "device/setting_table.h"
#include "tests/support/file_text.h"

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

namespace {

using nubilo::device::SettingRow;
using nubilo::device::SettingRows;

std::string Source(const char* path)
{
    std::string text = nubilo::test::ReadFile(std::string(NUBILO_SOURCE_DIR) + "/" + path);
    // The manual page's minus signs as plain hyphens.
    for (std::size_t at; (at = text.find("\\-")) != std::string::npos;) text.erase(at, 1);
    return text;
}

bool IsNamePart(char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_' || c == '-'; }

// name stands alone in text: not part of a longer name.
bool HasName(const std::string& text, const std::string& name)
{
    for (std::size_t at = text.find(name); at != std::string::npos; at = text.find(name, at + 1)) {
        const std::size_t end = at + name.size();
        if ((at == 0 || !IsNamePart(text[at - 1])) && (end == text.size() || !IsNamePart(text[end]))) return true;
    }
    return false;
}

// Every NUBILO_ name in text, leaving out the build's @NAME@ placeholders.
std::set<std::string> VariablesIn(const std::string& text)
{
    std::set<std::string> names;
    for (std::size_t at = text.find("NUBILO_"); at != std::string::npos; at = text.find("NUBILO_", at + 1)) {
        if (at > 0 && (IsNamePart(text[at - 1]) || text[at - 1] == '@')) continue;
        std::size_t end = at + 7;
        while (end < text.size() && ((text[end] >= 'A' && text[end] <= 'Z') || text[end] == '_')) ++end;
        while (end > at + 7 && text[end - 1] == '_') --end;
        // NUBILO_* speaks of them all.
        if (end > at + 7) names.insert(text.substr(at, end - at));
    }
    return names;
}

std::set<std::string> TableVariables()
{
    std::set<std::string> names;
    for (const SettingRow& row : SettingRows()) names.insert(row.variable);
    return names;
}

std::vector<std::string> Options(const SettingRow& row)
{
    std::vector<std::string> options{row.option};
    if (row.offOption != nullptr) options.emplace_back(row.offOption);
    return options;
}

// `text, as markdown opens code (the closing mark is left out: a value may follow).
std::string Quoted(const std::string& text)
{
    std::string quoted(1, '`');
    quoted.append(text);
    return quoted;
}

struct Document {
    const char* label;
    std::string text;
};

TEST(SettingsDocs, HelpManualPageReadmeAndDevicesNameEveryRowAndNoOther)
{
    const std::vector<Document> documents{
        {"--help", std::string(nubilo::app::HelpText())},
        {"manual page", Source("packaging/nubilo.6.in")},
        {"README", Source("README.md")},
    };
    for (const Document& document : documents) {
        for (const SettingRow& row : SettingRows()) {
            EXPECT_TRUE(HasName(document.text, row.variable)) << document.label << " lacks " << row.variable;
            for (const std::string& option : Options(row))
                EXPECT_TRUE(HasName(document.text, option)) << document.label << " lacks " << option;
        }
        EXPECT_EQ(VariablesIn(document.text), TableVariables()) << document.label;
    }
    // docs/devices.md speaks of some settings; each is the table's.
    for (const std::string& name : VariablesIn(Source("docs/devices.md")))
        EXPECT_TRUE(TableVariables().count(name) != 0) << "docs/devices.md names " << name;
}

// The README's table has one line per row, holding its variable and its options.
TEST(SettingsDocs, TheReadmeTableHasALineForEachRowInOrder)
{
    const std::string readme = Source("README.md");
    std::size_t from = 0;
    for (const SettingRow& row : SettingRows()) {
        std::string head = "\n| `";
        head.append(row.variable).append("` |");
        const std::size_t at = readme.find(head, from);
        ASSERT_NE(at, std::string::npos) << row.variable << " has no line after the one before";
        const std::string line = readme.substr(at + 1, readme.find('\n', at + 1) - at - 1);
        for (const std::string& option : Options(row)) EXPECT_NE(line.find(Quoted(option)), std::string::npos) << line;
        from = at + 1;
    }
}

// The page takes the settings of its rows under their address names.
TEST(SettingsDocs, TheBrowserPageNamesEachOfItsSettingsByItsAddressName)
{
    const std::string page = Source("docs/browser.md");
    int rows = 0;
    for (const SettingRow& row : SettingRows()) {
        if ((row.scope & nubilo::device::kOnPage) == 0) continue;
        ++rows;
        EXPECT_NE(page.find(Quoted(nubilo::device::PageName(row) + "=")), std::string::npos) << PageName(row);
    }
    EXPECT_GT(rows, 0);
}

}  // namespace
