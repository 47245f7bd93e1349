/*
 * Walks two strings in step, comparing lower-cased bytes, until a pair differs or both end.
 */
#include "config/ascii_case.h"

#include "platform/ascii_case.h"

namespace nubilo::config {

int CompareNoCase(const char* a, const char* b)
{
    const auto* x = reinterpret_cast<const unsigned char*>(a);
    const auto* y = reinterpret_cast<const unsigned char*>(b);
    for (;; ++x, ++y) {
        const int d = nubilo::platform::AsciiLower(int{*x}) - nubilo::platform::AsciiLower(int{*y});
        // The string that ends first sorts first: "ab" against "abc" gives 0 - 99 = -99.
        if (d != 0 || *x == 0) return d;
    }
}

}  // namespace nubilo::config
