/*
 * Describes the archive tool, handing its title, keywords, three modes, accepted input and a fixed
 * sample line per mode to ModuleTool along with kFilesModule, and opens no archive itself.
 */
#include "tools/files/ArchiveTool.hpp"

#include "base/ModuleNames.hpp"

namespace quorvant {

namespace {

// The sample names are fixed and the parameters unused; any mode but zip and unzip gets the
// listing text.
std::string archivePreview(std::string_view mode, const Params&) {
    if (mode == "zip") return "photos/ → photos-archive.zip";
    if (mode == "unzip") return "photos.zip → photos-extracted/";
    return "photos.zip → list of files inside";
}

}  // namespace

ArchiveTool::ArchiveTool()
    : ModuleTool(
          kFilesModule,
          {.id = ArchiveTool::kId,
           .title = "Zip and unzip",
           .symbol = "archivebox",
           .category = ToolCategory::files,
           .summary = "Compress files to ZIP (no __MACOSX junk) or extract an archive. "
                      "Uses libarchive.",
           .keywords = {"zip", "unzip", "compress", "extract", "archive", "decompress", "__MACOSX"},
           .modes = {{"zip", "Zip"}, {"unzip", "Unzip"}, {"list", "List contents"}},
           .inputKind = InputKind::files({FileType::item()}, true),
           .preview = archivePreview}) {}

}  // namespace quorvant
