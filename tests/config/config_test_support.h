// A scratch directory that stands in for the executable's, and the debug lines written meanwhile.
#pragma once

#include "platform/debug_output.h"
#include "platform/module_path.h"
#include "platform/wide_text.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace nubilo::test {

// Points the module path at a fresh temporary directory and collects debug lines in a vector, so a
// test can place a configuration file there, run the loader and compare what it reported. Both
// hooks are process-wide, so only one object should live at a time.
inline const char* kConfigName = "Nubilo_Config.txt";

class FakeExecutableDir {
public:
    FakeExecutableDir()
    {
        // mkdtemp overwrites the X's in place, so pattern afterwards holds the real path.
        std::string pattern = (std::filesystem::temp_directory_path() / "nubilo-config-XXXXXX").string();
        if (mkdtemp(pattern.data()) == nullptr) ADD_FAILURE() << "no scratch directory";
        mPath = pattern;
        PlaceExecutable(mPath);
        nubilo::platform::SetDebugOutputSink(
            [](std::u16string_view text, void* lines) {
                static_cast<std::vector<std::string>*>(lines)->push_back(nubilo::platform::Utf16ToUtf8(text));
            },
            &mLines);
    }
    ~FakeExecutableDir()
    {
        // Unhooked first, because the sink holds a pointer to mLines.
        nubilo::platform::SetDebugOutputSink(nullptr, nullptr);
        nubilo::platform::SetModulePathForTesting("");
        std::error_code ignored;
        std::filesystem::remove_all(mPath, ignored);
    }
    // A copy would delete the same directory a second time.
    FakeExecutableDir(const FakeExecutableDir&) = delete;
    FakeExecutableDir& operator=(const FakeExecutableDir&) = delete;

    const std::filesystem::path& Path() const { return mPath; }
    // The loader looks beside this (never created) executable.
    static void PlaceExecutable(const std::filesystem::path& dir)
    {
        nubilo::platform::SetModulePathForTesting((dir / "nubilo").string().c_str());
    }
    void Write(const std::string& text, const std::filesystem::path& dir = {}) const
    {
        // The temporary stream closes at the end of the statement, so the text is on disk before a
        // load follows.
        std::ofstream((dir.empty() ? mPath : dir) / kConfigName, std::ios::binary) << text;
    }
    void CopyFixture(const char* fixture) const
    {
        // copy_file throws if the target exists, so this cannot follow a Write to the same
        // directory.
        std::filesystem::copy_file(std::filesystem::path(NUBILO_TEST_DATA_DIR) / fixture, mPath / kConfigName);
    }
    const std::vector<std::string>& Lines() const { return mLines; }

private:
    std::filesystem::path mPath;
    std::vector<std::string> mLines;
};

}  // namespace nubilo::test
