// The XML module: libxml2 behind Xml.hpp, in a module of its own so that the library loads only
// when XML is read. Each call owns its parser context, so calls may run on any thread.
#include "platform/xml/Xml.hpp"

#include <libxml/parser.h>
#include <libxml/tree.h>
#include <libxml/xmlerror.h>
#include <libxml/xmlsave.h>

#include <climits>
#include <memory>
#include <mutex>
#include <vector>

#include "base/LayerModule.hpp"
#include "platform/xml/XmlAbi.h"

namespace quorvant::xml {

namespace {

struct ContextDeleter {
    void operator()(xmlParserCtxt* c) const { xmlFreeParserCtxt(c); }
};
struct DocDeleter {
    void operator()(xmlDoc* d) const { xmlFreeDoc(d); }
};

bool isBlankText(const xmlNode* node) {
    if (node->type != XML_TEXT_NODE || !node->content) return false;
    for (const xmlChar* p = node->content; *p; ++p)
        if (*p != ' ' && *p != '\t' && *p != '\n' && *p != '\r') return false;
    return true;
}

// Unlinks every white-space-only text node under the element. Walks with its own stack, so the
// depth of the document never reaches the call stack.
void dropBlankText(xmlNode* root) {
    std::vector<xmlNode*> pending{root};
    while (!pending.empty()) {
        xmlNode* element = pending.back();
        pending.pop_back();
        for (xmlNode* child = element->children; child;) {
            xmlNode* next = child->next;
            if (isBlankText(child)) {
                xmlUnlinkNode(child);
                xmlFreeNode(child);
            } else if (child->type == XML_ELEMENT_NODE) {
                pending.push_back(child);
            }
            child = next;
        }
    }
}

bool startsWithDeclaration(std::string_view text) {
    if (text.substr(0, 3) == "\xEF\xBB\xBF") text.remove_prefix(3);
    return text.substr(0, 5) == "<?xml" && text.size() > 5 &&
           (text[5] == ' ' || text[5] == '\t' || text[5] == '\n' || text[5] == '\r');
}

std::string describe(const xmlError* error) {
    if (!error || !error->message) return "the document could not be read.";
    std::string message = error->message;
    while (!message.empty() && (message.back() == '\n' || message.back() == ' '))
        message.pop_back();
    if (error->line > 0) message += " (line " + std::to_string(error->line) + ")";
    return message;
}

int appendTo(void* context, const char* bytes, int size) {
    static_cast<std::string*>(context)->append(bytes, static_cast<std::size_t>(size));
    return size;
}

Result rewriteDocument(std::string_view text, Layout layout) {
    static std::once_flag initialised;
    std::call_once(initialised, [] { xmlInitParser(); });
    Result result;
    if (text.size() > static_cast<std::size_t>(INT_MAX)) {
        result.error = "the document is too large.";
        return result;
    }
    std::unique_ptr<xmlParserCtxt, ContextDeleter> context(xmlNewParserCtxt());
    if (!context) {
        result.error = "not enough memory.";
        return result;
    }
    // No XML_PARSE_NOENT, DTDLOAD, DTDATTR or HUGE: external entities stay unread and
    // libxml2's limits on entity expansion and depth stay on. NONET forbids any fetch.
    int options = XML_PARSE_NONET | XML_PARSE_NOERROR | XML_PARSE_NOWARNING;
    // White-space-only text goes anyway (below); the reader can leave most of it out of the
    // tree instead of building nodes only to free them. Not with a document type: element
    // declarations let it drop white space that would have joined neighbouring text.
    if (text.find("<!DOCTYPE") == std::string_view::npos) options |= XML_PARSE_NOBLANKS;
    std::unique_ptr<xmlDoc, DocDeleter> doc(xmlCtxtReadMemory(
        context.get(), text.data(), static_cast<int>(text.size()), nullptr, "UTF-8", options));
    if (!doc || !context->wellFormed) {
        result.error = describe(xmlCtxtGetLastError(context.get()));
        return result;
    }
    for (xmlNode* top = doc->children; top; top = top->next)
        if (top->type == XML_ELEMENT_NODE) dropBlankText(top);

    int saveOptions = 0;
    if (layout == Layout::pretty) saveOptions |= XML_SAVE_FORMAT;
    if (!startsWithDeclaration(text)) saveOptions |= XML_SAVE_NO_DECL;
    // Written straight into the result: no buffer of libxml2's own to copy out of afterwards.
    // A formatted document is about as long as its text; reserving that spares most regrowth.
    result.text.reserve(text.size() + text.size() / 4);
    xmlSaveCtxt* save = xmlSaveToIO(appendTo, nullptr, &result.text, "UTF-8", saveOptions);
    if (!save) {
        result.text.clear();
        result.error = "not enough memory.";
        return result;
    }
    xmlSaveDoc(save, doc.get());
    xmlSaveClose(save);
    while (!result.text.empty() && result.text.back() == '\n') result.text.pop_back();
    result.ok = true;
    return result;
}

}  // namespace

}  // namespace quorvant::xml

namespace {

using namespace quorvant;

int rewriteEntry(QuorvantBytes document, int layout, int* ok, QuorvantBuffer* text,
                 QuorvantBuffer* message) {
    *ok = 0;
    return layer::guard(message, "The document couldn\u2019t be read.", [&] {
        const xml::Result result = xml::rewriteDocument(
            layer::view(document), layout == 0 ? xml::Layout::pretty : xml::Layout::compact);
        layer::put(text, result.ok ? result.text : result.error);
        *ok = result.ok;
        return QUORVANT_STATUS_OK;
    });
}

const QuorvantXmlTable kTable = {
    {QUORVANT_XML_ABI, sizeof(QuorvantXmlTable), layer::freeBuffer},
    rewriteEntry,
};

}  // namespace

QUORVANT_LAYER_EXPORT const QuorvantTableHeader* quorvant_layer_table() {
    return &kTable.header;
}
