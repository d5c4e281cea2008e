// The XML layer's light half: calls into the XML module, loaded on first use.
#include "platform/xml/Xml.hpp"

#include "base/ModuleLoader.hpp"
#include "base/ModuleNames.hpp"

namespace quorvant::xml {

namespace {

using RewriteFunction = void (*)(const char* text, std::size_t size, Layout layout, Result* out);

}  // namespace

Result rewrite(std::string_view text, Layout layout) {
    static const auto function =
        ModuleLoader::shared().function<RewriteFunction>(kXmlModule, "quorvant_xml_rewrite");
    Result result;
    function(text.data(), text.size(), layout, &result);
    return result;
}

}  // namespace quorvant::xml
