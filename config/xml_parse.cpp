#include "config/xml_parse.h"

#include "diag/log.h"

#include <climits>
#include <expat.h>
#include <memory>

void ExpatStartElement(void* userData, const char* name, const char** attributes)
{
    auto& loader = *static_cast<cFileLoader*>(userData);
    loader.mDepth += 1;
    if (loader.mHandlerStack.empty())
        loader.OnStartElement(name, attributes);
    else
        loader.mHandlerStack.back().handler->OnStartElement(name, attributes);
}

void ExpatEndElement(void* userData, const char* name)
{
    auto& loader = *static_cast<cFileLoader*>(userData);
    if (loader.mHandlerStack.empty()) {
        loader.OnEndElement(name);
    } else {
        // A copy: the handler's callback may push onto the stack and move its entries.
        const cFileLoader::HandlerEntry top = loader.mHandlerStack.back();
        top.handler->OnEndElement(name);
        if (top.depth == loader.mDepth) {
            loader.mHandlerStack.pop_back();
            // The loader saw this element start when it pushed; it sees the end too.
            loader.OnEndElement(name);
        }
    }
    loader.mDepth -= 1;
}

namespace nubilo::config {

int ParseBuffer(cFileLoader& loader, const char* data, std::size_t size, const char* fileName)
{
    if (size > static_cast<std::size_t>(INT_MAX)) {
        LogMessage("File too large %s\n", fileName);
        return 0;
    }
    const std::unique_ptr<XML_ParserStruct, decltype(&XML_ParserFree)> parser(XML_ParserCreate(nullptr),
                                                                              &XML_ParserFree);
    if (parser == nullptr) {
        LogMessage("No XML parser for %s\n", fileName);
        return 0;
    }
    // Only the document itself is read: no external entity is ever fetched. Expat's own
    // limits on entity expansion stay in force.
    XML_SetParamEntityParsing(parser.get(), XML_PARAM_ENTITY_PARSING_NEVER);
    XML_SetElementHandler(parser.get(), ExpatStartElement, ExpatEndElement);
    XML_SetUserData(parser.get(), &loader);
    static const char kEmpty[1] = {0};
    if (XML_Parse(parser.get(), size > 0 ? data : kEmpty, static_cast<int>(size), 1) == XML_STATUS_ERROR) {
        const XML_Error code = XML_GetErrorCode(parser.get());
        const XML_LChar* text = XML_ErrorString(code);
        LogMessage("Error %d:%s in xml file %s\n", static_cast<int>(code), text != nullptr ? text : "", fileName);
        return 0;
    }
    return 1;
}

}  // namespace nubilo::config
