/*
 * Moves whole files to and from strings in binary mode, so line ends and zero bytes come through
 * unchanged.
 */
#include "tests/support/file_text.h"

#include <fstream>
#include <sstream>

namespace nubilo::test {

std::string ReadFile(const std::filesystem::path& path)
{
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    // With nothing to read this only sets the stream's failbit, and the string stays empty.
    text << in.rdbuf();
    return text.str();
}

void WriteFile(const std::filesystem::path& path, const std::string& text)
{
    std::ofstream(path, std::ios::binary) << text;
}

}  // namespace nubilo::test
