#include "tools/developer/XMLTool.hpp"

#include <utility>

#include "platform/xml/Xml.hpp"

namespace quorvant {

XMLTool::XMLTool()
    : TextTool({.id = XMLTool::kId,
                .title = "XML",
                .symbol = "chevron.left.slash.chevron.right",
                .category = ToolCategory::developer,
                .summary = "Format, minify and validate XML.",
                .keywords = {"format", "pretty", "minify", "validate", "plist", "svg"},
                .modes = {{"format", "Format"}, {"minify", "Minify"}},
                .sample = "<note><to>Ana</to><from>Ben</from><body>Ship it</body></note>"}) {}

std::string XMLTool::run(const std::string& text, const std::string& mode, const Params&) const {
    // White space between tags goes on the parsed tree, never on the written text, so comments,
    // CDATA sections and processing instructions keep theirs. Undeclared modes format.
    xml::Result result =
        xml::rewrite(text, mode == "minify" ? xml::Layout::compact : xml::Layout::pretty);
    if (!result.ok) throw ToolError::invalidInput("Invalid XML: " + result.error);
    return std::move(result.text);
}

}  // namespace quorvant
