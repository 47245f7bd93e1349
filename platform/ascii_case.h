// Letter-case-blind text for names the program defines (settings, script commands, resource
// keys, configuration names): ASCII only, so the result never depends on the process locale.
#pragma once

#include <string>
#include <string_view>

namespace nubilo::platform {

template <class Char>
constexpr Char AsciiLower(Char c)
{
    return (c >= Char('A') && c <= Char('Z')) ? static_cast<Char>(c - Char('A') + Char('a')) : c;
}

template <class Char>
constexpr bool EqualsNoCase(std::basic_string_view<Char> a, std::basic_string_view<Char> b)
{
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i)
        if (AsciiLower(a[i]) != AsciiLower(b[i])) return false;
    return true;
}

inline bool EqualsNoCase(std::string_view a, std::string_view b) { return EqualsNoCase<char>(a, b); }
inline bool EqualsNoCase(std::u16string_view a, std::u16string_view b) { return EqualsNoCase<char16_t>(a, b); }

inline std::string LowerCase(std::string_view text)
{
    std::string out(text);
    for (char& c : out) c = AsciiLower(c);
    return out;
}

}  // namespace nubilo::platform
