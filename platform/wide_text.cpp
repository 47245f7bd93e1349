/*
 * Converts text between UTF-8 and UTF-16 one code point at a time: a decoding step yields a code
 * point and an append step writes it in the other form. Malformed input is replaced, not reported,
 * so the whole-string conversions have no error result. The bounded versions convert into a
 * temporary string first and then fit that into the caller's buffer.
 */
#include "platform/wide_text.h"

#include <cstring>

namespace nubilo::platform {
namespace {

constexpr char32_t kReplacement = 0xFFFD;

// Decodes one UTF-8 sequence at text[i]; advances i. Malformed input yields U+FFFD for one byte.
char32_t DecodeUtf8(std::string_view text, std::size_t& i)
{
    // Unsigned, so that bytes from 0x80 up do not turn negative where char is signed.
    const auto byte = [&](std::size_t k) { return static_cast<unsigned char>(text[k]); };
    const unsigned char lead = byte(i);
    if (lead < 0x80) {
        ++i;
        return lead;
    }
    std::size_t length = 0;
    char32_t cp = 0;
    char32_t minimum = 0;
    // E2 82 AC has a three-byte lead: cp starts at 2, becomes 0x82, then 0x20AC.
    if ((lead & 0xE0) == 0xC0) {
        length = 2, cp = lead & 0x1F, minimum = 0x80;
    } else if ((lead & 0xF0) == 0xE0) {
        length = 3, cp = lead & 0x0F, minimum = 0x800;
    } else if ((lead & 0xF8) == 0xF0) {
        length = 4, cp = lead & 0x07, minimum = 0x10000;
    } else {
        ++i;
        return kReplacement;
    }
    if (i + length > text.size()) {
        ++i;
        return kReplacement;
    }
    for (std::size_t k = 1; k < length; ++k) {
        if ((byte(i + k) & 0xC0) != 0x80) {
            // Only the lead is skipped, so the byte that broke the sequence is decoded afresh: C3
            // 41 gives U+FFFD, then 'A'.
            ++i;
            return kReplacement;
        }
        cp = (cp << 6) | (byte(i + k) & 0x3F);
    }
    // Refuses overlong forms (C0 80 would give 0, below 0x80), values past Unicode's end and
    // encoded surrogates.
    if (cp < minimum || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) {
        ++i;
        return kReplacement;
    }
    i += length;
    return cp;
}

void AppendUtf16(std::u16string& out, char32_t cp)
{
    // 0x1F600 leaves 0xF600, which splits into D83D and DE00.
    if (cp >= 0x10000) {
        cp -= 0x10000;
        out.push_back(static_cast<char16_t>(0xD800 + (cp >> 10)));
        out.push_back(static_cast<char16_t>(0xDC00 + (cp & 0x3FF)));
    } else {
        out.push_back(static_cast<char16_t>(cp));
    }
}

// The caller must have replaced lone surrogates: they would be encoded here as three bytes.
void AppendUtf8(std::string& out, char32_t cp)
{
    if (cp < 0x80) {
        out.push_back(static_cast<char>(cp));
    } else if (cp < 0x800) {
        out.push_back(static_cast<char>(0xC0 | (cp >> 6)));
        out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
    } else if (cp < 0x10000) {
        out.push_back(static_cast<char>(0xE0 | (cp >> 12)));
        out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
    } else {
        out.push_back(static_cast<char>(0xF0 | (cp >> 18)));
        out.push_back(static_cast<char>(0x80 | ((cp >> 12) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
    }
}

}  // namespace

std::u16string Utf8ToUtf16(std::string_view utf8)
{
    std::u16string out;
    // Enough for any input: no sequence yields more units than it has bytes.
    out.reserve(utf8.size());
    for (std::size_t i = 0; i < utf8.size();) AppendUtf16(out, DecodeUtf8(utf8, i));
    return out;
}

std::string Utf16ToUtf8(std::u16string_view utf16)
{
    std::string out;
    out.reserve(utf16.size());
    for (std::size_t i = 0; i < utf16.size(); ++i) {
        char32_t cp = utf16[i];
        if (cp >= 0xD800 && cp <= 0xDBFF && i + 1 < utf16.size() && utf16[i + 1] >= 0xDC00 && utf16[i + 1] <= 0xDFFF) {
            cp = 0x10000 + ((cp - 0xD800) << 10) + (utf16[i + 1] - 0xDC00);
            ++i;
        } else if (cp >= 0xD800 && cp <= 0xDFFF) {
            cp = kReplacement;
        }
        AppendUtf8(out, cp);
    }
    return out;
}

// The text must be non-null and terminated; nothing else bounds the scan.
std::size_t WideLength(const WCHAR* text)
{
    std::size_t n = 0;
    while (text[n] != 0) ++n;
    return n;
}

std::ptrdiff_t MultiByteToWide(WCHAR* out, std::size_t outCount, const char* in)
{
    if (outCount == 0) return 0;
    const std::u16string wide = Utf8ToUtf16(in);
    // One unit is kept for the terminator: outCount 4 leaves room for three.
    std::size_t n = wide.size() < outCount - 1 ? wide.size() : outCount - 1;
    // Never leave half of a surrogate pair at the cut.
    if (n > 0 && n < wide.size() && wide[n - 1] >= 0xD800 && wide[n - 1] <= 0xDBFF) --n;
    std::memcpy(out, wide.data(), n * sizeof(WCHAR));
    out[n] = 0;
    return static_cast<std::ptrdiff_t>(n);
}

std::ptrdiff_t WideToMultiByte(char* out, std::size_t outCount, const WCHAR* in)
{
    if (outCount == 0) return -1;
    const std::string narrow = Utf16ToUtf8(std::u16string_view(in, WideLength(in)));
    if (narrow.size() + 1 > outCount) {
        out[0] = 0;
        return -1;
    }
    // The extra byte copied is the string's own terminator.
    std::memcpy(out, narrow.data(), narrow.size() + 1);
    return static_cast<std::ptrdiff_t>(narrow.size());
}

}  // namespace nubilo::platform
