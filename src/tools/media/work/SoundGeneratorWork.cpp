// The sound generator's work: samples made block by block straight into the WAV writer, under a
// temporary name in the fallback folder until the file is complete.

#include <filesystem>

#include "core/module/ModuleWork.hpp"
#include "platform/media/Av.hpp"
#include "platform/media/AvAudio.hpp"
#include "tools/media/MediaTools.hpp"
#include "tools/media/MediaWork.hpp"
#include "tools/media/SoundSynth.hpp"

namespace quorvant {

namespace {

using mediawork::Scratch;

// Connects a SoundSynth to a SoundWriter through two reused buffers, so memory use stays at one
// block per channel even for an hour of sound. There is no input file, so the output is named from
// the mode and goes to the fallback folder unless an output folder is set.
ToolResult performSoundGenerator(const ToolInput&, const std::string& mode, const Params& given,
                                 const ToolContext& context) {
    static const SoundGenerator tool;
    const Params params = tool.mergedParams(given);
    // The constructor checks the parameters, so a bad length is refused before any folder or file
    // is created.
    SoundSynth synth(mode, params);

    const Path folder = context.fallbackDirectory();
    std::error_code ec;
    // The error is ignored on purpose: if the folder is still missing, creating the Scratch on the
    // next line fails with a readable message.
    std::filesystem::create_directories(folder, ec);
    Scratch scratch(folder, Scratch::Kind::file);
    constexpr int kBlock = 65536;
    std::vector<float> left(kBlock), right(kBlock);
    // These pointers stay valid because neither vector is resized after this.
    const float* planes[] = {left.data(), right.data()};
    // Named after the mode; a mode id is no path.
    const Path source = folder / (mediawork::safeSuffix(mode) + ".wav");
    try {
        // The writer belongs to the try block, so it is destroyed before the file gets its final
        // name.
        av::SoundWriter writer(scratch.path(), "wav", SoundSynth::kRate, 2, context.stop, 0,
                               mediawork::shownName(source, "quorvant", "wav", context));
        const std::int64_t total = synth.frames();
        for (std::int64_t done = 0; done < total;) {
            context.checkCancelled();
            // The last block may be shorter: 100,000 frames are written as 65,536 and then 34,464.
            // A total of 0 skips the loop and still finishes a file.
            const int n = static_cast<int>(std::min<std::int64_t>(kBlock, total - done));
            // The synth remembers its position, so each block continues where the last one ended.
            synth.render(left.data(), right.data(), n);
            writer.write(planes, n);
            done += n;
            if (total > 0) context.report(static_cast<double>(done) / static_cast<double>(total));
        }
        writer.finish();
    } catch (const av::Stopped&) {
        throw Cancelled();
    }
    context.checkCancelled();
    return ToolResult::makeFiles({scratch.place(source, "quorvant", std::string("wav"), context)});
}

}  // namespace

}  // namespace quorvant

QUORVANT_MODULE_WORK("tones", {"tone", quorvant::performSoundGenerator},
                     {"noise", quorvant::performSoundGenerator},
                     {"sweep", quorvant::performSoundGenerator},
                     {"binaural", quorvant::performSoundGenerator},
                     {"dtmf", quorvant::performSoundGenerator},
                     {"metronome", quorvant::performSoundGenerator});
