// A small, line-oriented Markdown to HTML renderer shared by the Markdown, résumé and
// document tools. Stateless; every input gives an HTML fragment, it never fails.
#pragma once

#include <string>
#include <string_view>

namespace quorvant {

namespace textrun {
class ResultWriter;
}

struct Markdown {
    // The HTML fragment of a whole document, its blocks separated by one line feed.
    static std::string html(std::string_view markdown);
    // The same written into `out` block by block, as each ends.
    static void writeHtml(std::string_view markdown, textrun::ResultWriter& out);
    // The HTML of one block's text: escaping, code spans, images, links, strong, emphasis and
    // struck-through text.
    static std::string inlineHtml(std::string_view text);
    // The plain text of inline Markdown: emphasis, strong and struck-through markers, code span
    // backticks and link and image syntax removed (their text kept), backslash escapes undone;
    // line breaks and block markers stay as written.
    static std::string inlineText(std::string_view text);
    // "&", "<" and ">" as entities, in that order; nothing else changes.
    static std::string escape(std::string_view text);
};

}  // namespace quorvant
