// Changes to the pages of a PDF held in memory, for the PDF editor: turning, removing, swapping
// and inserting blank pages, and the pages' drawing replaced by their flattened drawing. Each takes
// the document's bytes and gives new bytes, and an encrypted document stays encrypted; the page
// changes keep each page's content and annotations. Before poppler reads a document, whether its
// trees can be followed at all.
#pragma once

#include <optional>
#include <string>
#include <vector>

namespace quorvant::pdf {

// The sentence that refuses the document in `bytes`, opened with `password`, when a tree poppler
// or qpdf would follow by recursion is too deep or too large ("“name” has a form-field tree
// nested too deeply to read.", PdfTrees.hpp): looked at before poppler reads the document. None
// for a document that can be read, and for one qpdf can't open (whose reader says why).
std::optional<std::string> treesRefusal(const std::string& bytes, const std::string& password,
                                        const std::string& name);

// Pages are counted from 0. Each gives nothing when qpdf cannot read `bytes` (or the password
// does not open them), when a page number is out of range, or when writing fails.

// Adds `degrees` (a multiple of 90, negative turns left) to each page's /Rotate, kept in 0…270.
std::optional<std::string> rotatePages(const std::string& bytes, const std::string& password,
                                       const std::vector<int>& pages, int degrees);
// Removes the pages; nothing when that would leave no page.
std::optional<std::string> removePages(const std::string& bytes, const std::string& password,
                                       const std::vector<int>& pages);
// Exchanges the pages at `a` and `b`.
std::optional<std::string> swapPages(const std::string& bytes, const std::string& password, int a,
                                     int b);
// An empty page with the media box of page `after`, inserted right after it.
std::optional<std::string> insertBlankPage(const std::string& bytes, const std::string& password,
                                           int after);

// The pages of `bytes` drawn as the pages of `drawing` instead, page for page: `drawing` is the
// same document drawn anew with its annotations (flattenPdf), each page at its visible size and
// upright. Each page's own drawing gives way to its drawn page, and the annotations drawn into it
// leave it: all but links, which draw nothing and stay clickable. The form goes with its widgets,
// and the tags of the drawing that is gone go too. What the document holds besides (its outline,
// named destinations, page labels, links, the boxes and turn of each page) stays, and so does
// its encryption. Nothing as well when `drawing` has another number of pages.
std::optional<std::string> takePageDrawings(const std::string& bytes, const std::string& password,
                                            const std::string& drawing);

}  // namespace quorvant::pdf
