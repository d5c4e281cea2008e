// PDF text and info: a document's text, the same as Markdown, or an inspection report.
#pragma once

#include <string>

#include "base/Path.hpp"

namespace quorvant::pdfinfo {

// The answer of mode "text", "markdown" or (any other mode) the report, for one PDF. Throws the
// errors of opening it.
std::string describe(const Path& file, const std::string& mode, const std::string& password);

}  // namespace quorvant::pdfinfo
