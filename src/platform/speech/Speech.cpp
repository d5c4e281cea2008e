// The speech layer's light half: recognition reached only through the functions the speech
// module exports.
#include "platform/speech/Speech.hpp"

#include <filesystem>
#include <new>

#include "base/LayerRecord.hpp"
#include "base/LayerTable.hpp"
#include "base/ModuleNames.hpp"
#include "base/ToolError.hpp"
#include "platform/speech/SpeechAbi.h"

namespace quorvant::speech {

namespace {

// The function-local static looks the table up on the first call and hands out the same reference
// afterwards. If that lookup throws, the static stays unset and the next call tries again.
const QuorvantSpeechTable& module() {
    static const auto& t = layer::table<QuorvantSpeechTable>(kSpeechModule, QUORVANT_SPEECH_ABI);
    return t;
}

std::vector<Word> readWords(const layer::Buffer& buffer) {
    layer::RecordReader r(buffer.view());
    std::vector<Word> words;
    const auto count = r.number<std::uint64_t>();
    // The count comes from the record itself, so the loop also stops at the first bad read; a
    // count larger than the data behind it cannot keep it running.
    for (std::uint64_t i = 0; i < count && !r.bad(); ++i) {
        Word w;
        w.text = r.text();
        w.start = r.number<double>();
        w.duration = r.number<double>();
        words.push_back(std::move(w));
    }
    if (!r.ok()) layer::throwMismatch(kSpeechModule);
    return words;
}

const char* const kStopped = "Transcription failed: the recogniser stopped part-way.";

}  // namespace

Path modelFolder() {
    std::error_code ec;
    const Path folder = "/usr/share/pocketsphinx/model/en-us";
    return std::filesystem::is_regular_file(folder / "en-us.lm.bin", ec) ? folder : Path();
}

// When this throws, the destructor does not run, so nothing would close a handle; openEntry leaves
// handle_ null whenever it refuses.
Recognizer::Recognizer() {
    const Path model = modelFolder();
    if (model.empty())
        throw ToolError::unavailable(
            "Speech recognition needs pocketsphinx\u2019s English model "
            "(the pocketsphinx-en-us package).");
    const QuorvantSpeechTable& t = module();
    layer::Buffer message(t.header);
    if (t.open(layer::span(model.native()), &handle_, message.out()) != QUORVANT_STATUS_OK) {
        // A refusal carries its sentence; a failure without any text is taken as running out of
        // memory.
        if (message.view().empty()) throw std::bad_alloc();
        throw ToolError::unavailable(message.text());
    }
}

Recognizer::~Recognizer() {
    module().close(handle_);
}

void Recognizer::feed(const std::int16_t* samples, std::size_t count) {
    const QuorvantSpeechTable& t = module();
    layer::Buffer message(t.header);
    int going = 0;
    // Two failures are told apart: the status goes to check with its message, while a recogniser
    // that broke off reports an OK status with `going` at 0.
    layer::check(t.feed(handle_, samples, count, &going, message.out()), message);
    if (!going) throw ToolError::failed(kStopped);
}

std::vector<Word> Recognizer::finish() {
    const QuorvantSpeechTable& t = module();
    layer::Buffer words(t.header), message(t.header);
    int going = 0;
    layer::check(t.finish(handle_, &going, words.out(), message.out()), message);
    if (!going) throw ToolError::failed(kStopped);
    return readWords(words);
}

std::vector<Word> Recognizer::takeEnded() {
    const QuorvantSpeechTable& t = module();
    layer::Buffer words(t.header), message(t.header);
    // There is no `going` here: taking words only empties a list, so an earlier break shows at the
    // next feed or finish.
    layer::check(t.take(handle_, words.out(), message.out()), message);
    return readWords(words);
}

}  // namespace quorvant::speech
