// The attribute reader over one element's parser array (name, value, ..., nullptr). It lives
// for one element callback and remembers which pairs were read and whether a lookup missed.
#pragma once

#include "config/attribute_source.h"

#include <memory>

class cXmlAttributes : public cAttributeSource {
public:
    cXmlAttributes();
    ~cXmlAttributes() override;
    cXmlAttributes(const cXmlAttributes&) = delete;
    cXmlAttributes& operator=(const cXmlAttributes&) = delete;

    // Binds the reader to the array the element callback received; the array is not copied.
    void Attach(const char** attributes);

    // Value of the first pair whose name matches regardless of ASCII case, marking it read;
    // nullptr (and mAllFound cleared) when no pair has that name.
    const char* FindValue(const char* name);

    bool GetWideString(const char* name, std::u16string& out) override;
    bool GetString(const char* name, std::string& out) override;
    // "0" and "false" (any case) read false; a non-zero integer prefix or "true" reads true.
    // Anything else answers false and leaves out alone, though the pair counts as read.
    bool GetBool(const char* name, bool& out) override;
    bool GetCString(const char* name, char* out, std::size_t outSize) override;
    bool GetFloat(const char* name, float& out, float defaultValue) override;
    bool GetInt(const char* name, int& out) override;
    bool GetShort(const char* name, short& out) override;
    bool GetIntWithDefault(const char* name, int& out, int defaultValue) override;

    bool AllConsumed() const;  // every pair read at least once (true without pairs)
    int CountConsumed() const;
    int CountUnconsumed() const;

    bool mAllFound = true;  // false once any lookup missed

private:
    const char** mAttributes = nullptr;
    int mPairCount = 0;
    std::unique_ptr<bool[]> mConsumed;
};
