// The Windows tests need the Windows program (make windows): a build without it skips them, as
// the browser tests skip without the page.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>

namespace nubilo::test {

inline void SkipWithoutTheWindowsProgram()
{
    if (!std::filesystem::exists(NUBILO_WINDOWS_EXE)) GTEST_SKIP() << NUBILO_WINDOWS_EXE << " is not built (make windows)";
}

// The fixture of a Windows test: TEST_F(Suite, ...) with `using Suite = WindowsProgramTest;`.
class WindowsProgramTest : public testing::Test {
protected:
    void SetUp() override { SkipWithoutTheWindowsProgram(); }
};

}  // namespace nubilo::test
