// The video tool's work: one export per input file through the FFmpeg transcoder.
#include <cmath>

#include "core/module/ModuleWork.hpp"
#include "platform/media/Av.hpp"
#include "tools/media/Media.hpp"
#include "tools/media/MediaTools.hpp"
#include "tools/media/MediaWork.hpp"
#include "tools/media/VideoPlan.hpp"

namespace quorvant {

namespace {

using mediawork::Scratch;

// Handles the files one after another: probe, plan, transcode into a scratch file, then place the
// result under its final name. The first error or cancellation ends the whole run.
ToolResult performVideo(const ToolInput& input, const std::string& mode, const Params& given,
                        const ToolContext& context) {
    static const VideoTool tool;
    const Params params = tool.mergedParams(given);
    const std::vector<Path>& files = input.files();
    std::vector<Path> written;
    const auto n = static_cast<double>(files.size());
    for (std::size_t i = 0; i < files.size(); ++i) {
        const Path& file = files[i];
        context.checkCancelled();
        const av::Probe probe = av::probe(file);
        if (probe.streams.empty())
            throw ToolError::invalidInput(av::nothingToPlay(file, "picture or sound"));
        // Planned anew for each file, since size, codecs and duration differ between them.
        VideoPlan plan = planVideoExport(mode, params, file, probe);

        av::Transcode job = plan.job;
        job.input = file;
        job.stop = context.stop;
        if (context.progress) {
            const auto index = static_cast<double>(i);
            // Each file fills an equal share of the bar: halfway through the second of four
            // reports (1 + 0.5) / 4 = 0.375. `index` is captured by value, `context` by reference,
            // as it outlives the transcode.
            job.progress = [&context, index, n](double p) { context.report((index + p) / n); };
        }
        // Declared outside the try block because it is needed again after the transcode, to place
        // the result.
        Scratch scratch(mediawork::outputFolder(file, context), Scratch::Kind::file);
        job.output = scratch.path();
        job.shownName = mediawork::shownName(file, plan.suffix, plan.extension, context);
        try {
            av::transcode(job);
        } catch (const av::Stopped&) {
            // Only a stop is translated into the tool's own cancellation; other errors pass
            // through unchanged.
            throw Cancelled();
        }
        // Catches a cancellation that came too late to stop the transcode, before the result is
        // placed.
        context.checkCancelled();
        written.push_back(scratch.place(file, plan.suffix, plan.extension, context));
    }
    return ToolResult::makeFiles(std::move(written));
}

}  // namespace

}  // namespace quorvant

// One function serves all the modes; the names here must match those planVideoExport compares, or
// it throws unknownMode.
QUORVANT_MODULE_WORK("video", {"compress", quorvant::performVideo},
                     {"convert", quorvant::performVideo}, {"trim", quorvant::performVideo},
                     {"crop", quorvant::performVideo}, {"rotate", quorvant::performVideo},
                     {"speed", quorvant::performVideo}, {"mute", quorvant::performVideo},
                     {"audio", quorvant::performVideo});
