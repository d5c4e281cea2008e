#include "tools/files/ArchiveTool.hpp"

#include "base/ModuleNames.hpp"

namespace quorvant {

ArchiveTool::ArchiveTool()
    : ModuleTool(
          kFilesModule,
          {.id = "archive",
           .title = "Zip and unzip",
           .symbol = "archivebox",
           .category = ToolCategory::files,
           .summary = "Compress files to ZIP (no __MACOSX junk) or extract an archive. "
                      "Uses libarchive.",
           .keywords = {"zip", "unzip", "compress", "extract", "archive", "decompress", "__MACOSX"},
           .modes = {{"zip", "Zip"}, {"unzip", "Unzip"}, {"list", "List contents"}},
           .inputKind = InputKind::files({FileType::item()}, true)}) {}

}  // namespace quorvant
