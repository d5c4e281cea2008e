// XML documents through libxml2, read safely: no network, no external entities or DTDs loaded,
// entity expansion and nesting depth kept within libxml2's default limits.
#pragma once

#include <string>
#include <string_view>

namespace quorvant::xml {

enum class Layout {
    pretty,   // one element a line, indented by two spaces per level
    compact,  // no added white space
};

struct Result {
    bool ok = false;
    std::string text;   // the document written out, when ok
    std::string error;  // the reader's description of the fault, when not ok
};

// Reads a UTF-8 document and writes it again. White-space-only text between tags is dropped;
// text with any other character, comments, CDATA sections and processing instructions stay as
// they are. An XML declaration is written only when the text began with one.
Result rewrite(std::string_view text, Layout layout);

}  // namespace quorvant::xml
