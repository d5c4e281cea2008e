// The "archive" tool: files and folders zipped (no extended attributes, UTF-8 names), archives of
// any format libarchive reads extracted safely, and a zip's entries listed. The work lives in
// libquorvant-files.so, so a command-line run never loads libarchive until it is needed.
#pragma once

#include "core/module/ModuleTool.hpp"

namespace quorvant {

class ArchiveTool : public ModuleTool {
  public:
    static constexpr char kId[] = "archive";
    ArchiveTool();
};

}  // namespace quorvant
