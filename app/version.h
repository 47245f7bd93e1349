// The program's version as its version record shows it, "1, 0, 0, 2": the project's version in
// CMakeLists.txt, set at configure time.
#pragma once

#ifndef NUBILO_VERSION
#error "NUBILO_VERSION comes from the build (app/CMakeLists.txt)"
#endif

namespace nubilo::app {

inline constexpr char16_t kProgramVersion[] = u"" NUBILO_VERSION;

}  // namespace nubilo::app
