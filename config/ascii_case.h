// Letter-case-blind comparison of configuration names. ASCII only: the file's element and
// attribute names are ASCII, and the result must not depend on the process locale.
#pragma once

namespace nubilo::config {

// Like the runtime's _stricmp: <0, 0 or >0 as a sorts before, equal to or after b, with
// 'A'..'Z' compared as 'a'..'z'. Bytes outside ASCII compare by value.
int CompareNoCase(const char* a, const char* b);

inline bool EqualsNoCase(const char* a, const char* b) { return CompareNoCase(a, b) == 0; }

}  // namespace nubilo::config
