// What the build sets at configure time (app/CMakeLists.txt): the project's web address
// (-DNUBILO_HOMEPAGE=..., shown by the about box and the unsupported-display message) and its
// version as the version record shows it ("1, 0, 0, 2", from the project's version).
#pragma once

#if !defined(NUBILO_HOMEPAGE) || !defined(NUBILO_VERSION)
#error "NUBILO_HOMEPAGE and NUBILO_VERSION come from the build (app/CMakeLists.txt)"
#endif

namespace nubilo::app {

inline constexpr char16_t kProjectHomepage[] = u"" NUBILO_HOMEPAGE;
inline constexpr char16_t kProgramVersion[] = u"" NUBILO_VERSION;

}  // namespace nubilo::app
