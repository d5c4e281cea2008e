// The media inspector's work: one plain-text block per file, track by track.
#include <charconv>
#include <cmath>
#include <filesystem>

#include "core/module/ModuleWork.hpp"
#include "platform/locale/NumberFormat.hpp"
#include "platform/media/Av.hpp"
#include "tools/media/Media.hpp"
#include "tools/media/MediaInfoReport.hpp"
#include "tools/media/MediaTools.hpp"

namespace quorvant {

namespace {

// Blocks follow the order of the input files, and no files give an empty text. The mode and
// parameters are unnamed because neither affects the result. An exception from a probe isn't
// caught here, so it ends the whole report.
ToolResult performMediaInfo(const ToolInput& input, const std::string&, const Params&,
                            const ToolContext& context) {
    std::string report;
    for (const Path& file : input.files()) {
        context.checkCancelled();
        const av::Probe probe = av::probe(file);
        std::error_code ec;
        // The error_code form doesn't throw; if the size can't be read, the block shows 0 bytes
        // and the report goes on.
        const auto size = std::filesystem::file_size(file, ec);
        // A block has no newline at its end, so two are needed to leave one blank line between
        // files.
        if (!report.empty()) report += "\n\n";
        report += mediaInfoBlock(file.filename().string(), ec ? 0 : static_cast<std::int64_t>(size),
                                 probe);
    }
    return ToolResult::makeText(std::move(report));
}

}  // namespace

}  // namespace quorvant

QUORVANT_MODULE_WORK("mediainfo", {"info", quorvant::performMediaInfo});
