// A whole file as the tests compare it.
#pragma once

#include <filesystem>
#include <string>

namespace nubilo::test {

// The bytes as they are; empty when the file is missing.
std::string ReadFile(const std::filesystem::path& path);

}  // namespace nubilo::test
