// Reading the XML of word-processing files tag by tag, where each tag stands in the text: enough
// to mend a file's XML before pandoc reads it, never a parser of the whole document.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace quorvant::xmltext {

// A tag: where it stands, its name, its attributes' text and how it closes.
struct Tag {
    std::size_t begin = 0, end = 0;  // '<' and past '>'
    std::string_view name;
    std::string_view attributes;
    bool closing = false;  // </name>
    bool empty = false;    // <name/>
};

// The next tag at or after `from`, comments, declarations and processing instructions passed over;
// none at the end.
std::optional<Tag> nextTag(std::string_view xml, std::size_t from);

// Past the element whose start tag is `open` (past the tag itself when it is empty).
std::size_t pastElement(std::string_view xml, const Tag& open);

// The value of attribute `name` among a tag's attributes, entities left as written.
std::optional<std::string> attribute(std::string_view attributes, std::string_view name);

// The text between the tags of [from, to), entities decoded.
std::string textOf(std::string_view xml, std::size_t from, std::size_t to);

// A length ("0.5pt", "4cm", "1.2in", "12mm") in points; none without a known unit.
std::optional<double> points(std::string_view length);

}  // namespace quorvant::xmltext
