/*
 * Answers every attribute question with false and writes no output, so a derived class need
 * override only the getters it can serve, and a caller must give its variables a value beforehand.
 */
#include "config/attribute_source.h"

cAttributeSource::~cAttributeSource() = default;

bool cAttributeSource::GetWideString(const char*, std::u16string&) { return false; }
bool cAttributeSource::GetString(const char*, std::string&) { return false; }
bool cAttributeSource::GetBool(const char*, bool&) { return false; }
bool cAttributeSource::GetCString(const char*, char*, std::size_t) { return false; }
bool cAttributeSource::GetFloat(const char*, float&, float) { return false; }
bool cAttributeSource::GetInt(const char*, int&) { return false; }
bool cAttributeSource::GetShort(const char*, short&) { return false; }
bool cAttributeSource::GetIntWithDefault(const char*, int&, int) { return false; }
