// Typed questions about an element's attributes. The base knows no attributes: every getter
// answers false and leaves its output alone, defaults included.
#pragma once

#include <cstddef>
#include <string>

class cAttributeSource {
public:
    virtual ~cAttributeSource();

    // Each getter answers whether the attribute was found.
    virtual bool GetWideString(const char* name, std::u16string& out);  // UTF-8 value as UTF-16
    virtual bool GetString(const char* name, std::string& out);
    virtual bool GetBool(const char* name, bool& out);
    // Copies the value into out[0..outSize), cut to fit and always terminated (unless outSize
    // is 0, when nothing is written). The answer is whether it was found, cut or not.
    virtual bool GetCString(const char* name, char* out, std::size_t outSize);
    virtual bool GetFloat(const char* name, float& out, float defaultValue);
    virtual bool GetInt(const char* name, int& out);
    virtual bool GetShort(const char* name, short& out);  // low 16 bits of the integer
    virtual bool GetIntWithDefault(const char* name, int& out, int defaultValue);
};
