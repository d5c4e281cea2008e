// Changes to the pages of a PDF held in memory, for the PDF editor: turning, removing, swapping
// and inserting blank pages. Each takes the document's bytes and gives new bytes; the pages keep
// their content and annotations, and an encrypted document stays encrypted.
#pragma once

#include <optional>
#include <string>
#include <vector>

namespace quorvant::pdf {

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

}  // namespace quorvant::pdf
