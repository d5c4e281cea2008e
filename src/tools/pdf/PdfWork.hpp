// What the PDF module's work shares: safe number reading, the output folder, and outputs that
// appear under their final name only once complete.
#pragma once

#include <functional>
#include <optional>
#include <string>

#include "core/tool/ToolValues.hpp"

namespace quorvant::pdfwork {

// A parameter's number, 0 when it is not finite, kept within ±10^12.
double number(const Params& params, const std::string& id);

// The name the output would get now, for messages.
std::string plannedName(const Path& source, const std::string& suffix, const std::string& extension,
                        const ToolContext& context);

// Writes a new file through `write` under a temporary name in the output folder, then gives it
// the first free name "<base>-<suffix>[ n].<extension>". Whatever fails (cancellation too)
// removes the temporary file.
Path writeNewFile(const Path& source, const std::string& suffix, const std::string& extension,
                  const ToolContext& context, const std::function<void(const Path&)>& write);

// The same for a folder "<base>-<suffix>[ n]" that `fill` fills.
Path writeNewFolder(const Path& source, const std::string& suffix, const ToolContext& context,
                    const std::function<void(const Path&)>& fill);

}  // namespace quorvant::pdfwork
