#include "config/file_loader.h"

// Placeholder until the XML loader lands: no file is read and the defaults stay in force.
cFileLoader::cFileLoader() = default;
cFileLoader::~cFileLoader() = default;

int cFileLoader::Load(const char*) { return 0; }

void cFileLoader::PushHandler(cFileLoader* handler, const char* name, const char** attributes)
{
    handler->OnStartElement(name, attributes);
    mHandlerStack.push_back({handler, mDepth});
}
