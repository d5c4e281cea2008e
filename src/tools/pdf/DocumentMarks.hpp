// What a word-processing file asks of its layout that pandoc's HTML doesn't carry: page breaks,
// a paragraph's direction and alignment, where a placed picture stands, the marks of notes, and
// tables inside table cells (which pandoc drops from OpenDocument and runs together from RTF).
// The readers of each format write marks into the text before pandoc reads it; pandoc keeps them
// as text, and `applied` turns each into what it stands for in pandoc's HTML.
#pragma once

#include <string>
#include <string_view>

namespace quorvant::marks {

// A mark, written into a paragraph's text, that pandoc carries as text: `what` between two
// private-use characters no document holds (U+10FFFD). Its kinds:
//   "break"           the paragraph starts a new page
//   "rtl"             the paragraph reads from right to left
//   "align SIDE"      the paragraph's lines stand at SIDE: left, right, center or justify
//   "at POINTS"       the picture right after the mark stands POINTS from the text's left edge;
//                     "at right" and "at center" for one placed at the right or in the middle
//   "note MARK"       at the start of a note's text: the note's own mark ("i", "*")
//   "table N"         a paragraph of its own before the N-th table lifted out of a cell
//   "nest N"          a paragraph of its own where the N-th lifted table stands in its cell
std::string mark(std::string_view what);

// pandoc's HTML with each mark turned into what it stands for, and none left in the text.
std::string applied(std::string_view html);

// `n` counted in a numbering style: "1" (decimal), "a", "A", "i", "I"; decimal for any other.
std::string counted(long n, std::string_view style);

}  // namespace quorvant::marks
