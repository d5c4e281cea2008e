// An OpenDocument text's content.xml marked for pandoc (DocumentMarks.hpp): each paragraph's page
// break, direction and alignment from its style, each heading's outline number, each note's own
// mark, where a picture placed beside a paragraph stands, and each table inside a table cell
// lifted to the end of the text, which pandoc would otherwise drop.
#pragma once

#include <string>
#include <string_view>

namespace quorvant::odt {

// `content` (content.xml) marked, with `styles` (styles.xml) for the styles it names.
std::string marked(std::string_view content, std::string_view styles);

}  // namespace quorvant::odt
