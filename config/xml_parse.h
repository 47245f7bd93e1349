// The parse step of cFileLoader::Load, on a document already in memory.
#pragma once

#include "config/file_loader.h"

#include <cstddef>

namespace nubilo::config {

// Runs size bytes through one Expat parser, handing every element start and end to loader
// (or to the handler pushed for its subtree). 1 when parsed to the end without error; on an
// error, logs "Error %d:%s in xml file %s\n" with fileName and answers 0. Elements delivered
// before the error have had their effect.
int ParseBuffer(cFileLoader& loader, const char* data, std::size_t size, const char* fileName);

}  // namespace nubilo::config

// The parser's element callbacks; userData is the cFileLoader.
void ExpatStartElement(void* userData, const char* name, const char** attributes);
void ExpatEndElement(void* userData, const char* name);
