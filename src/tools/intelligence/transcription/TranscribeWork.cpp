// Transcription's run: the sound of the first file decoded to 16 kHz mono in pieces (no
// temporary file) and fed to the speech layer's recogniser, then the text of the mode or a
// subtitle file beside the input, created without replacing anything. A module of its own, so
// FFmpeg and pocketsphinx load only when a sound is transcribed.
#include "core/module/ModuleWork.hpp"
#include "core/tool/OutputNaming.hpp"
#include "platform/media/Av.hpp"
#include "platform/media/AvSpeech.hpp"
#include "platform/speech/Speech.hpp"
#include "tools/intelligence/IntelligenceTools.hpp"

namespace quorvant {

namespace {

std::vector<TranscribeTool::Word> recognize(const Path& file, const ToolContext& context) {
    speech::Recognizer recognizer;
    av::SpeechPieces pieces;
    pieces.onSamples = [&](const std::int16_t* samples, std::size_t count) {
        recognizer.feed(samples, count);
    };
    pieces.onProgress = [&](double fraction) { context.report(std::min(fraction, 0.99)); };
    try {
        av::decodeSpeech(file, pieces, context.stop);
    } catch (const av::Stopped&) {
        throw Cancelled();
    }
    std::vector<TranscribeTool::Word> words;
    for (speech::Word& w : recognizer.finish())
        words.push_back({std::move(w.text), w.start, w.duration});
    return words;
}

ToolResult transcribe(const ToolInput& input, const std::string& mode, const Params& params,
                      const ToolContext& context) {
    if (input.kind() != ToolInput::Kind::files || input.files().empty())
        throw ToolError::invalidInput("Add an audio or video file.");
    const Path file = input.files().front();
    if (!TranscribeTool::recognizes(params["locale"]))
        throw ToolError::unavailable("Speech recognition isn\u2019t available for that language.");

    const std::vector<TranscribeTool::Word> words = recognize(file, context);
    if (words.empty()) return ToolResult::makeText("No speech found.");
    const std::string text = TranscribeTool::output(words, mode);
    if (mode != "srt" && mode != "vtt") return ToolResult::makeText(text);
    context.checkCancelled();
    return ToolResult::makeFiles(
        {OutputNaming::writeNew(file, "subtitles", mode, context.outputDirectory, text)});
}

}  // namespace

}  // namespace quorvant

QUORVANT_MODULE_WORK("transcribe", {"text", quorvant::transcribe}, {"timed", quorvant::transcribe},
                     {"srt", quorvant::transcribe}, {"vtt", quorvant::transcribe});
