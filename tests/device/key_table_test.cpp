// The one key table, read by the script reader and the recorder: every named key parses to its
// virtual key under each of its names and is written back under its first, and the list the
// script errors give names every one of them.
#include "device/key_names.h"
#include "platform/win_api.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// The names "a-z, 0-9, f1-f12, escape, return, space" stands for.
std::vector<std::string> NamesInTheList()
{
    std::vector<std::string> names;
    const std::string list = nubilo::device::kKeyNameList;
    for (std::size_t at = 0; at < list.size();) {
        std::size_t end = list.find(", ", at);
        if (end == std::string::npos) end = list.size();
        const std::string item = list.substr(at, end - at);
        if (item == "a-z") {
            for (char c = 'a'; c <= 'z'; ++c) names.emplace_back(1, c);
        } else if (item == "0-9") {
            for (char c = '0'; c <= '9'; ++c) names.emplace_back(1, c);
        } else if (item == "f1-f12") {
            for (const char* f : {"f1", "f2", "f3", "f4", "f5", "f6", "f7", "f8", "f9", "f10", "f11", "f12"})
                names.emplace_back(f);
        } else {
            names.push_back(item);
        }
        at = end + 2;
    }
    return names;
}

TEST(KeyTable, EveryNameParsesToItsKeyAndTheFirstIsWritten)
{
    std::vector<std::string> named;
    for (const nubilo::device::NamedKey& row : nubilo::device::NamedKeys()) {
        if (row.name == nullptr) {
            EXPECT_EQ(nubilo::device::KeyText(row.key, 0), "") << "a key without a name is not written";
            continue;
        }
        named.push_back(row.name);
        for (const char* name : {row.name, row.otherName}) {
            if (name == nullptr) continue;
            WORD key = 0;
            std::string upper = name;
            for (char& c : upper) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
            for (const std::string& given : {std::string(name), upper}) {
                EXPECT_TRUE(nubilo::device::KeyFromName(given, key)) << given;
                EXPECT_EQ(key, row.key) << given;
            }
        }
        std::string written = "ctrl+alt+";
        written.append(row.name);
        EXPECT_EQ(nubilo::device::KeyText(row.key, FCONTROL | FALT), written);
    }
    EXPECT_EQ(NamesInTheList(), named) << "the script errors' list of keys is the table's";
}

}  // namespace
