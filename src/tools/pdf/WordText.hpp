// A Word document's XML marked for pandoc (DocumentMarks.hpp): page breaks (a break in a run, a
// paragraph's or its style's break before, a section that starts a page), each paragraph's
// direction and alignment, each numbered heading's number, each note's own mark, and where a
// picture placed beside a paragraph stands.
#pragma once

#include <string>
#include <string_view>

namespace quorvant::word {

// The parts that hold text: word/document.xml, word/footnotes.xml and word/endnotes.xml.
struct Parts {
    std::string document, footnotes, endnotes;
};

// The parts marked, with word/styles.xml, word/numbering.xml and word/settings.xml for what they
// name (each may be empty).
Parts marked(Parts parts, std::string_view styles, std::string_view numbering,
             std::string_view settings);

}  // namespace quorvant::word
