// The project's web address, shown by the about box and the unsupported-display message.
// Set once, at configure time: -DNUBILO_HOMEPAGE=...
#pragma once

#ifndef NUBILO_HOMEPAGE
#error "NUBILO_HOMEPAGE comes from the build (app/CMakeLists.txt)"
#endif

namespace nubilo::app {

inline constexpr char16_t kProjectHomepage[] = u"" NUBILO_HOMEPAGE;

}  // namespace nubilo::app
