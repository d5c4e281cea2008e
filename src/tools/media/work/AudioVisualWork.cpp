// The waveform tool's work: the first file's first channel drawn as a PNG, complete before it
// gets its name.
#include "core/module/ModuleWork.hpp"
#include "platform/media/Av.hpp"
#include "platform/media/AvAudio.hpp"
#include "tools/media/AudioPictures.hpp"
#include "tools/media/MediaTools.hpp"
#include "tools/media/MediaWork.hpp"

namespace quorvant {

namespace {

using mediawork::Scratch;

// Both modes share this path: decode one channel, draw it into an image, encode that to a scratch
// file, then give it its final name. Files after the first are ignored. If anything throws before
// scratch.place succeeds, the Scratch destructor removes the partial PNG.
ToolResult performAudioVisual(const ToolInput& input, const std::string& mode, const Params& given,
                              const ToolContext& context) {
    static const AudioVisual tool;
    const Params params = tool.mergedParams(given);
    const std::vector<Path>& files = input.files();
    if (files.empty()) throw ToolError::invalidInput("Add an audio file.");
    const Path& file = files.front();
    av::Sound sound;
    try {
        // Only the first channel is drawn.
        sound = av::readSound(file, context.stop, 1);
    } catch (const av::Stopped&) {
        // The decoder reports a stop with its own exception type, which is turned into Cancelled
        // here as in the other media tools.
        throw Cancelled();
    }
    context.checkCancelled();
    // A sound without channels is drawn from this empty list, because front() on an empty vector
    // is undefined.
    static const std::vector<float> silence;
    const std::vector<float>& first = sound.channels.empty() ? silence : sound.channels.front();
    const long long width = params.integer("w");
    const long long height = params.integer("h");
    const bool wave = mode == "wave";
    const av::Image picture = wave ? audiopictures::waveform(first, width, height, params["color"])
                                   : audiopictures::spectrogram(first, width, height);
    // Frees the decoded samples before encoding. For a sound with channels, `first` dangles from
    // here on, so nothing below may use it.
    sound = {};
    Scratch scratch(mediawork::outputFolder(file, context), Scratch::Kind::file);
    const std::string suffix = wave ? "waveform" : "spectrogram";
    av::writePng(scratch.path(), mediawork::shownName(file, suffix, "png", context), picture);
    context.checkCancelled();
    return ToolResult::makeFiles({scratch.place(file, suffix, std::string("png"), context)});
}

}  // namespace

}  // namespace quorvant

QUORVANT_MODULE_WORK("waveform", {"wave", quorvant::performAudioVisual},
                     {"spectrum", quorvant::performAudioVisual});
