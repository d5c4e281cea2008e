// The XML layer's light half: calls into the XML module, loaded on first use.
#include "platform/xml/Xml.hpp"

#include "base/LayerTable.hpp"
#include "base/ModuleNames.hpp"
#include "platform/xml/XmlAbi.h"

namespace quorvant::xml {

Result rewrite(std::string_view text, Layout layout) {
    static const auto& t = layer::table<QuorvantXmlTable>(kXmlModule, QUORVANT_XML_ABI);
    layer::Buffer out(t.header), message(t.header);
    int ok = 0;
    layer::check(t.rewrite(layer::span(text), layout == Layout::pretty ? 0 : 1, &ok, out.out(),
                           message.out()),
                 message);
    Result result;
    result.ok = ok != 0;
    (result.ok ? result.text : result.error) = out.text();
    return result;
}

}  // namespace quorvant::xml
