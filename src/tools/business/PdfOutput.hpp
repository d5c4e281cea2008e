// Where the business tools' PDFs go: a file name made safe from text the user wrote, claimed
// exclusively in the output folder and filled in one step, so nothing existing is ever replaced.
#pragma once

#include <string>
#include <string_view>

#include "core/tool/ToolValues.hpp"

namespace quorvant {

// `name` as a file's base name: "/", NUL and control characters become "-", a name of dots only
// becomes `kind`, and the name is cut, between characters, so that it still
// fits one file name (255 bytes) with the "-quorvant n.pdf" the output naming adds.
std::string safeBaseName(std::string_view name, std::string_view kind);

// Writes the PDF's bytes as "<base>-quorvant.pdf" (or the next free name) in the context's output
// folder, else Downloads. Throws ToolError.failed "Can’t create PDF." when the folder cannot take
// the file.
Path writePdf(const ToolContext& context, const std::string& base, std::string_view bytes);

}  // namespace quorvant
