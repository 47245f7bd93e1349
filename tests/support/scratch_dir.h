// A fresh directory for one test's files.
#pragma once

#include <filesystem>
#include <string>

namespace nubilo::test {

// Made private (mode 700) under the system temp folder, so it can also serve as a run's
// XDG_RUNTIME_DIR and concurrent tests never see each other's files or instance locks.
// Removed with all it holds on destruction, even after a test has made it read-only.
class ScratchDir {
public:
    ScratchDir();  // throws when no directory can be made
    ~ScratchDir();
    ScratchDir(const ScratchDir&) = delete;
    ScratchDir& operator=(const ScratchDir&) = delete;

    const std::filesystem::path& Path() const { return mPath; }
    std::filesystem::path operator/(const std::string& name) const { return mPath / name; }
    void Write(const std::string& name, const std::string& text) const;
    std::string Read(const std::string& name) const;  // empty when missing
    bool Exists(const std::string& name) const;

private:
    std::filesystem::path mPath;
};

// A fresh directory, current while the object lives, for code that writes files by relative name.
class CurrentScratchDir {
public:
    CurrentScratchDir() : mPrevious(std::filesystem::current_path()) { std::filesystem::current_path(mDir.Path()); }
    ~CurrentScratchDir() { std::filesystem::current_path(mPrevious); }
    CurrentScratchDir(const CurrentScratchDir&) = delete;
    CurrentScratchDir& operator=(const CurrentScratchDir&) = delete;

    const std::filesystem::path& Path() const { return mDir.Path(); }

private:
    ScratchDir mDir;  // declared first: removed once the old directory is current again
    std::filesystem::path mPrevious;
};

}  // namespace nubilo::test
