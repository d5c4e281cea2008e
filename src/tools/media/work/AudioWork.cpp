// The audio tool's work: each file read whole, edited in memory and written under a temporary
// name that becomes the output's only once complete.
#include <cmath>

#include "core/module/ModuleWork.hpp"
#include "platform/media/Av.hpp"
#include "platform/media/AvAudio.hpp"
#include "tools/media/AudioEdit.hpp"
#include "tools/media/MediaTools.hpp"
#include "tools/media/MediaWork.hpp"
#include "tools/utility/MathExpr.hpp"

namespace quorvant {

namespace {

using av::Sound;
using mediawork::Scratch;

// Reads a sound for all the audio modes, so the change from the decoder's Stopped to Cancelled is
// made in one place.
Sound readInput(const Path& file, const ToolContext& context) {
    try {
        return av::readSound(file, context.stop);
    } catch (const av::Stopped&) {
        throw Cancelled();
    }
}

// Encodes a finished sound and returns its final path. The output is named after `source` plus the
// suffix, while the extension follows `format`, so a conversion gets the new format's extension. A
// failed or stopped encode leaves the scratch unplaced, and its destructor deletes it.
Path writeOutput(const Sound& sound, const Path& source, const std::string& suffix,
                 const std::string& format, const ToolContext& context) {
    Scratch scratch(mediawork::outputFolder(source, context), Scratch::Kind::file);
    const std::string extension = mediawork::safeSuffix(av::soundExtension(format));
    try {
        av::writeSound(sound, scratch.path(), format, context.stop,
                       mediawork::shownName(source, suffix, extension, context));
    } catch (const av::Stopped&) {
        throw Cancelled();
    }
    // A stop that arrives as the encoder finishes is still honoured here, before the output takes
    // its final name.
    context.checkCancelled();
    return scratch.place(source, suffix, extension, context);
}

// Changes speed and pitch independently: stretch takes the rate and the pitch ratio as separate
// factors. The result is written as m4a whatever the source format.
Path speedPitch(const Path& file, const Params& params, const ToolContext& context) {
    const Sound sound = readInput(file, context);
    const double rate = audioedit::clampedRate(params.number("rate"));
    const double semitones = audioedit::clampedSemitones(params.number("pitch"));
    // The output length is known from the frame count and the clamped rate, so an oversized result
    // is refused before the costly stretch starts.
    const std::int64_t length = audioedit::stretchedLength(sound.frames(), rate);
    av::checkSoundSize(sound.channelCount(), length);
    Sound out;
    try {
        // Semitones become a frequency ratio, 2^(semitones/12): 12 gives 2, -12 gives 0.5 and 0
        // leaves the pitch alone.
        out = av::stretch(sound, rate, std::exp2(semitones / 12), context.stop);
    } catch (const av::Stopped&) {
        throw Cancelled();
    }
    // The length is the expected one in whole blocks; silence makes up the tail.
    for (auto& channel : out.channels) channel.resize(static_cast<std::size_t>(length), 0.0f);
    return writeOutput(out, file, MathExpr::format(rate) + "x", "m4a", context);
}

// Makes one m4a from all the files, named after the first and placed by its rules. Every decoded
// input stays in memory until the join, which is why the size is checked after each read. `files`
// must not be empty, since front() is used for the output.
ToolResult joinFiles(const std::vector<Path>& files, const Params& params,
                     const ToolContext& context) {
    std::vector<Sound> sounds;
    std::vector<std::string> names;
    // Progress is divided by n + 1 so that the join and the encode keep a share: three files
    // report 0.25, 0.5 and 0.75, and 1 follows once the output is written.
    const auto n = static_cast<double>(files.size());
    for (const Path& file : files) {
        context.checkCancelled();
        Sound sound = readInput(file, context);
        // Every file plays at the first one's rate: others are resampled, not reinterpreted.
        if (!sounds.empty() && sound.rate != sounds.front().rate) {
            try {
                sound = av::resample(sound, sounds.front().rate, context.stop);
            } catch (const av::Stopped&) {
                throw Cancelled();
            }
        }
        sounds.push_back(std::move(sound));
        // Kept in step with `sounds`, so names[i] belongs to sounds[i] when both reach
        // audioedit::join.
        names.push_back(file.filename().string());
        // The joined length only grows with each file, so a join past the limit stops here
        // rather than after reading every file into memory.
        std::int64_t frames = 0;
        for (const Sound& s : sounds) frames += s.frames();
        const std::int64_t overlap =
            audioedit::framesOf(params.number("crossfade"), sounds.front().rate);
        // Each seam between two sounds loses one overlap, and k sounds have k - 1 seams. Three
        // sounds of 100,000 frames with an overlap of 10,000 come to 300,000 - 2 × 10,000 =
        // 280,000. An overlap below zero or above the total is not measured here.
        if (overlap >= 0 && overlap <= frames)
            av::checkSoundSize(sounds.front().channelCount(),
                               frames - overlap * static_cast<std::int64_t>(sounds.size() - 1));
        context.report(static_cast<double>(sounds.size()) / (n + 1));
    }
    const Sound joined = audioedit::join(sounds, params.number("crossfade"), names);
    // The joined sound has its own samples, so the inputs are released before encoding to lower
    // the peak memory use.
    sounds.clear();
    Path written = writeOutput(joined, files.front(), "joined", "m4a", context);
    context.report(1);
    return ToolResult::makeFiles({std::move(written)});
}

// Join takes all the files together; every other mode makes one output per file. Each output is
// placed before the next file is read, so a stop during the third file comes when the first two
// are already written. An unknown mode is refused inside the loop, after the first file has been
// decoded.
ToolResult performAudio(const ToolInput& input, const std::string& mode, const Params& given,
                        const ToolContext& context) {
    static const AudioTool tool;
    const Params params = tool.mergedParams(given);
    const std::vector<Path>& files = input.files();
    if (files.empty()) throw ToolError::invalidInput("Add audio files.");
    if (mode == "join") return joinFiles(files, params, context);

    std::vector<Path> written;
    const auto n = static_cast<double>(files.size());
    for (std::size_t i = 0; i < files.size(); ++i) {
        const Path& file = files[i];
        context.checkCancelled();
        const std::string source = audioedit::sourceFormat(file);
        // Speed leaves the common path because it checks the stretched length between reading and
        // processing, and chooses its own suffix and format.
        if (mode == "speed") {
            written.push_back(speedPitch(file, params, context));
            context.report(static_cast<double>(i + 1) / n);
            continue;
        }
        // Trim, channels and silence return a new sound that replaces this one; fade, normalize,
        // volume and reverse change it in place.
        Sound sound = readInput(file, context);
        // Unless a branch says otherwise, the output keeps the input's format. Convert is the one
        // branch that replaces it, and it leaves the samples alone: the change comes from encoding
        // them differently.
        std::string suffix = mode, format = source;
        if (mode == "convert") {
            suffix = "converted";
            format = params["format"];
        } else if (mode == "trim") {
            // Start and end go over as typed text, while the other modes pass numbers.
            sound = audioedit::trim(sound, params["start"], params["end"]);
            suffix = "trimmed";
        } else if (mode == "fade") {
            audioedit::fade(sound, params.number("fadeIn"), params.number("fadeOut"));
            suffix = "faded";
        } else if (mode == "normalize") {
            audioedit::normalize(sound, params.number("peak"));
            suffix = "normalized";
        } else if (mode == "volume") {
            audioedit::applyGain(sound, params.number("gain"));
            suffix = "louder";
        } else if (mode == "reverse") {
            audioedit::reverse(sound);
            suffix = "reversed";
        } else if (mode == "channels") {
            // Any value other than "mono" is treated as stereo, for the samples and the suffix
            // alike.
            const bool mono = params["ch"] == "mono";
            sound = audioedit::toChannels(sound, mono);
            suffix = mono ? "mono" : "stereo";
        } else if (mode == "silence") {
            sound = audioedit::removeSilence(sound, params.number("threshold"),
                                             params.number("minGap"));
            suffix = "no-silence";
        } else {
            throw ToolError::unknownMode(mode);
        }
        written.push_back(writeOutput(sound, file, suffix, format, context));
        context.report(static_cast<double>(i + 1) / n);
    }
    return ToolResult::makeFiles(std::move(written));
}

}  // namespace

}  // namespace quorvant

QUORVANT_MODULE_WORK("audio", {"convert", quorvant::performAudio}, {"trim", quorvant::performAudio},
                     {"fade", quorvant::performAudio}, {"normalize", quorvant::performAudio},
                     {"volume", quorvant::performAudio}, {"speed", quorvant::performAudio},
                     {"reverse", quorvant::performAudio}, {"channels", quorvant::performAudio},
                     {"silence", quorvant::performAudio}, {"join", quorvant::performAudio});
