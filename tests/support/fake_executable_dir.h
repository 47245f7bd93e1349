// A scratch directory that stands in for the executable's (where the configuration file is
// looked for), and the debug lines written meanwhile.
#pragma once

#include "platform/module_path.h"
#include "tests/support/debug_output_recorder.h"
#include "tests/support/scratch_dir.h"

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace nubilo::test {

inline const char* kConfigName = "Nubilo_Config.txt";

class FakeExecutableDir {
public:
    FakeExecutableDir() { PlaceExecutable(mDir.Path()); }
    ~FakeExecutableDir() { nubilo::platform::SetModulePathForTesting(""); }
    FakeExecutableDir(const FakeExecutableDir&) = delete;
    FakeExecutableDir& operator=(const FakeExecutableDir&) = delete;

    const std::filesystem::path& Path() const { return mDir.Path(); }
    // The loader looks beside this (never created) executable.
    static void PlaceExecutable(const std::filesystem::path& dir)
    {
        nubilo::platform::SetModulePathForTesting((dir / "nubilo").string().c_str());
    }
    void Write(const std::string& text, const std::filesystem::path& dir = {}) const
    {
        std::ofstream((dir.empty() ? mDir.Path() : dir) / kConfigName, std::ios::binary) << text;
    }
    void CopyFixture(const char* fixture) const
    {
        std::filesystem::copy_file(std::filesystem::path(NUBILO_TEST_DATA_DIR) / fixture, mDir.Path() / kConfigName);
    }
    const std::vector<std::string>& Lines() const { return mOutput.calls; }

private:
    ScratchDir mDir;
    DebugOutputRecorder mOutput;
};

}  // namespace nubilo::test
