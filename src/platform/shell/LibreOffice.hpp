// Headless LibreOffice conversions, shared by the tools that hand documents to it: the program
// runs with a user profile of its own (thrown away by the caller, so no other office session and
// no setting of the user's is touched) and an argument vector, never a script built from paths.
#pragma once

#include <string>
#include <vector>

#include "base/Path.hpp"

namespace quorvant::libreoffice {

// LibreOffice wherever the system put it: the first soffice on PATH, else Debian's own place.
Path program();

// The arguments that convert `input` (an absolute path, so a name that starts with "-" stays a
// file name) to `format` ("pdf", "html" …) into the folder `outdir`, with the profile kept in the
// folder `profile`.
std::vector<std::string> convertArguments(const Path& profile, const std::string& format,
                                          const Path& outdir, const Path& input);

// Whether the office component in `library` (libsdlo.so for Impress, libsclo.so for Calc,
// libswlo.so for Writer) is installed beside `program` once its links are resolved.
bool hasComponent(const Path& program, const std::string& library);

}  // namespace quorvant::libreoffice
