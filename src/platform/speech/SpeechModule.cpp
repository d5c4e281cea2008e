// The speech module: pocketsphinx with its log sent nowhere, fed in pieces; an utterance ends
// where the voice detector hears silence again, as pocketsphinx_continuous does.
#include <pocketsphinx.h>

#include <algorithm>
#include <memory>

#include "base/LayerModule.hpp"
#include "base/LayerRecord.hpp"
#include "platform/speech/Speech.hpp"
#include "platform/speech/SpeechAbi.h"

namespace {

using quorvant::speech::Word;

constexpr double kFramesPerSecond = 100;
// 16000 / 100 = 160 samples to a frame of 10 ms.
constexpr long kSamplesPerFrame = quorvant::speech::kRate / 100;
// Samples handed over at a time, 0.128 s at 16 kHz. The voice detector is asked once after each
// piece, so an utterance can only end on a piece's edge.
constexpr std::size_t kPiece = 2048;

struct DecoderFree {
    void operator()(ps_decoder_t* d) const { ps_free(d); }
};

// The best words of the utterance just ended: silences, sentence marks and fillers ("<sil>",
// "[NOISE]", "++UH++") dropped, alternative pronunciations ("read(2)") read as the word.
void collect(ps_decoder_t* ps, long offsetFrames, std::vector<Word>& words) {
    // ps_seg_next frees the iterator when it runs out, so the loop must go on to null; leaving it
    // early would leak the iterator.
    for (ps_seg_t* seg = ps_seg_iter(ps); seg; seg = ps_seg_next(seg)) {
        const char* raw = ps_seg_word(seg);
        if (!raw || !*raw || raw[0] == '<' || raw[0] == '[' || raw[0] == '+') continue;
        std::string text = raw;
        // "read(2)" has its bracket at 4 and ends in ")", so it is cut to "read". A word that
        // starts with the bracket is kept whole, since cutting it would leave nothing.
        if (const std::size_t open = text.find('(');
            open != std::string::npos && open > 0 && text.back() == ')')
            text.erase(open);
        int first = 0, last = 0;
        ps_seg_frames(seg, &first, &last);
        // The last frame is inclusive, hence the + 1: frames 10 to 19 with an offset of 200 give a
        // start of 2.10 s and a duration of 0.10 s.
        words.push_back({std::move(text), (offsetFrames + first) / kFramesPerSecond,
                         (last - first + 1) / kFramesPerSecond});
    }
}

// The state behind the opaque handle. An utterance is open between calls as long as `broken` is
// false. `fed` and `uttStart` count samples from the start of the sound, `heard` tells whether the
// open utterance has had speech yet, and `words` gathers ended utterances until they are taken.
struct Recognition {
    std::unique_ptr<ps_decoder_t, DecoderFree> ps;
    std::vector<Word> words;
    long fed = 0;
    long uttStart = 0;
    bool heard = false;
    bool broken = false;

    // Closes the open utterance and adds its words. It reads uttStart, so that must still be the
    // start of the utterance being closed; the division drops a part frame (32768 samples give 204
    // frames), which shifts times by less than 10 ms.
    bool end() {
        if (ps_end_utt(ps.get()) < 0) return false;
        // pocketsphinx counts an utterance's frames from its start.
        collect(ps.get(), uttStart / kSamplesPerFrame, words);
        return true;
    }
};

void* openRecognition(const char* model, std::string* error) {
    const std::string folder = model;
    const std::string hmm = folder + "/en-us", lm = folder + "/en-us.lm.bin",
                      dict = folder + "/cmudict-en-us.dict";
    cmd_ln_t* config = cmd_ln_init(nullptr, ps_args(), TRUE, "-hmm", hmm.c_str(), "-lm", lm.c_str(),
                                   "-dict", dict.c_str(), "-logfn", "/dev/null", nullptr);
    if (!config) {
        *error = "Speech recognition couldn\u2019t load its English model.";
        return nullptr;
    }
    auto r = std::make_unique<Recognition>();
    r->ps.reset(ps_init(config));
    // The decoder keeps its own reference to the configuration, so ours is given up whether or not
    // ps_init succeeded.
    cmd_ln_free_r(config);
    if (!r->ps || ps_start_utt(r->ps.get()) < 0) {
        *error = "Speech recognition couldn\u2019t load its English model.";
        return nullptr;
    }
    // Ownership passes to the caller as a bare pointer, and closeEntry takes it back. On the
    // earlier returns the unique_ptr frees the decoder.
    return r.release();
}

bool feedRecognition(void* handle, const std::int16_t* samples, std::size_t count) {
    auto* r = static_cast<Recognition*>(handle);
    while (count > 0 && !r->broken) {
        const std::size_t n = std::min(count, kPiece);
        if (ps_process_raw(r->ps.get(), samples, n, FALSE, FALSE) < 0) r->broken = true;
        r->fed += static_cast<long>(n);
        samples += n;
        count -= n;
        const bool speaking = ps_get_in_speech(r->ps.get()) != 0;
        if (speaking) r->heard = true;
        // Silence ends an utterance only after speech, so leading silence does not close one. A
        // new utterance is started at once, because the next piece needs one open, and uttStart
        // moves to the samples fed so far so that its times still count from the start of the
        // sound.
        if (!speaking && r->heard && !r->broken) {
            if (!r->end()) r->broken = true;
            r->uttStart = r->fed;
            r->heard = false;
            if (ps_start_utt(r->ps.get()) < 0) r->broken = true;
        }
    }
    return !r->broken;
}

bool finishRecognition(void* handle, std::vector<Word>* words) {
    auto* r = static_cast<Recognition*>(handle);
    // The last utterance is still open here even if the sound ended in mid-speech; closing it adds
    // its words to those not yet taken.
    if (r->broken || !r->end()) return false;
    r->broken = true;  // the utterance is closed; nothing more is fed
    *words = std::move(r->words);
    return true;
}

void takeWords(void* handle, std::vector<Word>* words) {
    auto* r = static_cast<Recognition*>(handle);
    *words = std::move(r->words);
    // A moved-from vector has no promised content; clearing it makes sure no word is handed over
    // twice.
    r->words.clear();
}

// The order of the fields is the format: readWords reads the count, then text, start and duration,
// so both must change together.
void putWords(QuorvantBuffer* out, const std::vector<Word>& words) {
    quorvant::layer::RecordWriter w;
    w.number(static_cast<std::uint64_t>(words.size()));
    for (const Word& word : words) {
        w.text(word.text);
        w.number(word.start);
        w.number(word.duration);
    }
    quorvant::layer::put(out, w.bytes());
}

constexpr const char* kFailed = "Transcription failed: the recogniser stopped part-way.";

// The handle is nulled before anything can throw, so a failed opening never leaves the caller with
// a stale pointer.
int openEntry(QuorvantBytes model, void** recognizer, QuorvantBuffer* message) {
    *recognizer = nullptr;
    return quorvant::layer::guard(message, kFailed, [&] {
        std::string error;
        *recognizer = openRecognition(quorvant::layer::text(model).c_str(), &error);
        return *recognizer ? QUORVANT_STATUS_OK : quorvant::layer::refuse(message, error);
    });
}

// `going` starts at 0, so a throw part-way reads as stopped. A recogniser that breaks off without
// throwing still returns the OK status, and the caller has to look at `going`.
int feedEntry(void* recognizer, const std::int16_t* samples, std::size_t count, int* going,
              QuorvantBuffer* message) {
    *going = 0;
    return quorvant::layer::guard(message, kFailed, [&] {
        *going = feedRecognition(recognizer, samples, count);
        return QUORVANT_STATUS_OK;
    });
}

int finishEntry(void* recognizer, int* going, QuorvantBuffer* words, QuorvantBuffer* message) {
    *going = 0;
    return quorvant::layer::guard(message, kFailed, [&] {
        std::vector<Word> ended;
        *going = finishRecognition(recognizer, &ended);
        // Written even when finishing failed; the list is then empty and the record holds just a
        // count of 0.
        putWords(words, ended);
        return QUORVANT_STATUS_OK;
    });
}

int takeEntry(void* recognizer, QuorvantBuffer* words, QuorvantBuffer* message) {
    return quorvant::layer::guard(message, kFailed, [&] {
        std::vector<Word> ended;
        takeWords(recognizer, &ended);
        putWords(words, ended);
        return QUORVANT_STATUS_OK;
    });
}

// Destroying the Recognition frees its decoder too. A null handle is fine, since deleting null
// does nothing.
void closeEntry(void* recognizer) {
    delete static_cast<Recognition*>(recognizer);
}

// Filled by position, so the entries must keep the order of the fields in QuorvantSpeechTable.
const QuorvantSpeechTable kTable = {
    {QUORVANT_SPEECH_ABI, sizeof(QuorvantSpeechTable), quorvant::layer::freeBuffer},
    openEntry,
    feedEntry,
    finishEntry,
    takeEntry,
    closeEntry,
};

}  // namespace

// The header is the table's first member, so its address is also the address of the whole table.
QUORVANT_LAYER_EXPORT const QuorvantTableHeader* quorvant_layer_table() {
    return &kTable.header;
}
