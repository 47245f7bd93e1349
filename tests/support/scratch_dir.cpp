/*
 * Makes a uniquely named directory, resolves names against it for the file helpers, and deletes
 * the tree at the end of the object's life.
 */
#include "tests/support/scratch_dir.h"

#include "tests/support/file_text.h"

#include <cerrno>
#include <cstdlib>
#include <system_error>

namespace nubilo::test {

ScratchDir::ScratchDir()
{
    const auto base = std::filesystem::temp_directory_path();
    std::string pattern = (base / "nubilo-test-XXXXXX").string();
    // mkdtemp replaces the X's in place, so pattern must be writable and holds the real name
    // afterwards.
    if (mkdtemp(pattern.data()) == nullptr)
        throw std::filesystem::filesystem_error("no scratch directory", base,
                                                std::error_code(errno, std::generic_category()));
    mPath = pattern;
}

ScratchDir::~ScratchDir()
{
    // Taking an error_code keeps filesystem errors from being thrown, since an exception leaving a
    // destructor would terminate the test program.
    std::error_code ignored;
    // Without write permission its entries could not go.
    std::filesystem::permissions(mPath, std::filesystem::perms::owner_all, std::filesystem::perm_options::add,
                                 ignored);
    std::filesystem::remove_all(mPath, ignored);
}

void ScratchDir::Write(const std::string& name, const std::string& text) const
{
    WriteFile(mPath / name, text);
}

std::string ScratchDir::Read(const std::string& name) const { return ReadFile(mPath / name); }

bool ScratchDir::Exists(const std::string& name) const { return std::filesystem::exists(mPath / name); }

}  // namespace nubilo::test
