#include "tests/support/file_text.h"

#include <fstream>
#include <sstream>

namespace nubilo::test {

std::string ReadFile(const std::filesystem::path& path)
{
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

}  // namespace nubilo::test
