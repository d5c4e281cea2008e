// The speech layer's light half: recognition reached only through the functions the speech
// module exports.
#include "platform/speech/Speech.hpp"

#include <filesystem>

#include "base/ModuleLoader.hpp"
#include "base/ModuleNames.hpp"

namespace quorvant::speech {

namespace {

using Open = void* (*)(const char* model, std::string* error);
using Feed = bool (*)(void* recognizer, const std::int16_t* samples, std::size_t count);
using Finish = bool (*)(void* recognizer, std::vector<Word>* words);
using Close = void (*)(void* recognizer);
using Take = void (*)(void* recognizer, std::vector<Word>* words);

template <typename F>
F entry(const char* name) {
    return ModuleLoader::shared().function<F>(kSpeechModule, name);
}

const char* const kStopped = "Transcription failed: the recogniser stopped part-way.";

}  // namespace

Path modelFolder() {
    std::error_code ec;
    const Path folder = "/usr/share/pocketsphinx/model/en-us";
    return std::filesystem::is_regular_file(folder / "en-us.lm.bin", ec) ? folder : Path();
}

Recognizer::Recognizer() {
    const Path model = modelFolder();
    if (model.empty())
        throw ToolError::unavailable(
            "Speech recognition needs pocketsphinx\u2019s English model "
            "(the pocketsphinx-en-us package).");
    static const auto open = entry<Open>("quorvant_speech_open");
    std::string error;
    handle_ = open(model.c_str(), &error);
    if (!handle_) throw ToolError::unavailable(error);
}

Recognizer::~Recognizer() {
    static const auto close = entry<Close>("quorvant_speech_close");
    close(handle_);
}

void Recognizer::feed(const std::int16_t* samples, std::size_t count) {
    static const auto feed = entry<Feed>("quorvant_speech_feed");
    if (!feed(handle_, samples, count)) throw ToolError::failed(kStopped);
}

std::vector<Word> Recognizer::finish() {
    static const auto finish = entry<Finish>("quorvant_speech_finish");
    std::vector<Word> words;
    if (!finish(handle_, &words)) throw ToolError::failed(kStopped);
    return words;
}

std::vector<Word> Recognizer::takeEnded() {
    static const auto take = entry<Take>("quorvant_speech_take");
    std::vector<Word> words;
    take(handle_, &words);
    return words;
}

}  // namespace quorvant::speech
