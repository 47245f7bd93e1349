// A whole file as the tests compare it.
#pragma once

#include <filesystem>
#include <string>

namespace nubilo::test {

// The bytes as they are; empty when the file is missing.
std::string ReadFile(const std::filesystem::path& path);

// Replaces the file's bytes with text.
void WriteFile(const std::filesystem::path& path, const std::string& text);

}  // namespace nubilo::test
