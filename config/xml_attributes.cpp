/*
 * Looks up one element's attributes by name and converts their text to the type asked for. Attach
 * counts the pairs and gives each a read flag; the getters all go through FindValue, which sets
 * the flag of the pair it returns or records the miss in mAllFound. AllConsumed and the two counts
 * work from those flags, so they describe the lookups made since Attach.
 */
#include "config/xml_attributes.h"

#include "config/number_text.h"
#include "platform/ascii_case.h"
#include "platform/wide_text.h"

#include <cstdint>
#include <cstring>

using nubilo::platform::EqualsNoCase;
using nubilo::config::NarrowToFloat;
using nubilo::config::TextToDouble;
using nubilo::config::TextToInt;

cXmlAttributes::cXmlAttributes() = default;
cXmlAttributes::~cXmlAttributes() = default;

void cXmlAttributes::Attach(const char** attributes)
{
    mAttributes = attributes;
    std::size_t strings = 0;
    if (attributes != nullptr)
        while (attributes[strings] != nullptr) ++strings;
    // A trailing name without a value (never from the parser) is not a pair.
    mPairCount = static_cast<int>(strings / 2);
    // make_unique clears the array, so every pair starts unread, also when the reader is attached
    // again.
    mConsumed = std::make_unique<bool[]>(static_cast<std::size_t>(mPairCount));
}

const char* cXmlAttributes::FindValue(const char* name)
{
    for (int i = 0; i < mPairCount; ++i) {
        // The first match ends the search. With both "Width" and "width" present the second pair
        // stays unread, and AllConsumed then answers false.
        if (EqualsNoCase(mAttributes[2 * i], name)) {
            mConsumed[i] = true;
            return mAttributes[2 * i + 1];
        }
    }
    mAllFound = false;
    return nullptr;
}

bool cXmlAttributes::GetWideString(const char* name, std::u16string& out)
{
    const char* value = FindValue(name);
    if (value == nullptr) {
        out.clear();
        return false;
    }
    out = nubilo::platform::Utf8ToUtf16(value);
    return true;
}

bool cXmlAttributes::GetString(const char* name, std::string& out)
{
    const char* value = FindValue(name);
    if (value == nullptr) {
        out.clear();
        return false;
    }
    out = value;
    return true;
}

bool cXmlAttributes::GetBool(const char* name, bool& out)
{
    const char* value = FindValue(name);
    if (value == nullptr) return false;
    if (EqualsNoCase(value, "0") || EqualsNoCase(value, "false")) {
        out = false;
        return true;
    }
    // The prefix rule makes "2abc" true. "00" matches neither test, since its number is 0 and its
    // text is not "0", and falls through to the refusal.
    if (TextToInt(value) != 0 || EqualsNoCase(value, "true")) {
        out = true;
        return true;
    }
    return false;
}

bool cXmlAttributes::GetCString(const char* name, char* out, std::size_t outSize)
{
    const char* value = FindValue(name);
    if (value == nullptr) return false;
    // With no room even for the terminator nothing is written, yet the name was found. Otherwise
    // the value is cut to outSize - 1 bytes: "abcdef" into 4 bytes gives "abc".
    if (outSize == 0) return true;
    std::size_t length = 0;
    while (length + 1 < outSize && value[length] != 0) ++length;
    std::memcpy(out, value, length);
    out[length] = 0;
    return true;
}

bool cXmlAttributes::GetFloat(const char* name, float& out, float defaultValue)
{
    const char* value = FindValue(name);
    out = value != nullptr ? NarrowToFloat(TextToDouble(value)) : defaultValue;
    return value != nullptr;
}

bool cXmlAttributes::GetInt(const char* name, int& out)
{
    const char* value = FindValue(name);
    if (value == nullptr) return false;
    out = TextToInt(value);
    return true;
}

bool cXmlAttributes::GetShort(const char* name, short& out)
{
    const char* value = FindValue(name);
    if (value == nullptr) return false;
    // Keeps the low 16 bits: "65535" gives -1 and "65536" gives 0.
    out = static_cast<short>(static_cast<std::uint16_t>(static_cast<std::uint32_t>(TextToInt(value))));
    return true;
}

bool cXmlAttributes::GetIntWithDefault(const char* name, int& out, int defaultValue)
{
    const char* value = FindValue(name);
    out = value != nullptr ? TextToInt(value) : defaultValue;
    return value != nullptr;
}

bool cXmlAttributes::AllConsumed() const
{
    for (int i = 0; i < mPairCount; ++i)
        if (!mConsumed[i]) return false;
    return true;
}

int cXmlAttributes::CountConsumed() const
{
    int count = 0;
    for (int i = 0; i < mPairCount; ++i) count += mConsumed[i] ? 1 : 0;
    return count;
}

int cXmlAttributes::CountUnconsumed() const { return mPairCount - CountConsumed(); }
