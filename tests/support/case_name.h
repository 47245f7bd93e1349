// Test names for value-parameterised cases that have no label of their own: the case's index and
// its value in letters, digits and underscores, e.g. "3_minus_1_5" for the fourth case, of -1.5.
#pragma once

#include <cctype>
#include <cstddef>
#include <string>
#include <string_view>

namespace nubilo::test {

inline std::string CaseName(std::size_t index, std::string_view value)
{
    std::string name = std::to_string(index);
    bool gap = true;  // a run of other characters becomes one underscore
    for (const char c : value) {
        if (std::isalnum(static_cast<unsigned char>(c)) != 0) {
            if (gap) name += '_';
            name += c;
            gap = false;
        } else if (c == '-' || c == '+') {
            name += c == '-' ? "_minus" : "_plus";
            gap = true;
        } else {
            gap = true;
        }
    }
    return name;
}

}  // namespace nubilo::test
