// Base of objects that configure themselves from an XML file beside the executable.
#pragma once

#include <vector>

class cFileLoader {
public:
    cFileLoader();
    virtual ~cFileLoader();

    // Element callbacks, run synchronously inside Load in document order. name and the
    // attribute array (name, value, ..., nullptr) belong to the parser and live for the call only.
    virtual void OnStartElement(const char* name, const char** attributes) = 0;
    virtual void OnEndElement(const char* name) = 0;

    // Reads fileName from the executable's directory. 1 when parsed to its end without error.
    int Load(const char* fileName);

    // Hands the element now being started, and everything inside it, to handler (not owned).
    void PushHandler(cFileLoader* handler, const char* name, const char** attributes);

    struct HandlerEntry {
        cFileLoader* handler;
        int depth;
    };

    int mDepth = 0;
    std::vector<HandlerEntry> mHandlerStack;
};
