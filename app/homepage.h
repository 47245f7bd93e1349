// The project's web address, shown by the about box and the unsupported-display message.
// Set once, at configure time: -DNUBILO_HOMEPAGE=...
#pragma once

#ifndef NUBILO_HOMEPAGE
#define NUBILO_HOMEPAGE "https://nubilo.example.org"
#endif

inline constexpr char16_t kProjectHomepage[] = u"" NUBILO_HOMEPAGE;
