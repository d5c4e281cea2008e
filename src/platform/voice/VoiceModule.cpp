// The voice module: espeak-ng behind one lock, since the library keeps its state in globals and
// is not re-entrant. A module of its own, so espeak loads only when text is spoken.
#include <espeak-ng/speak_lib.h>

#include <cstring>
#include <mutex>
#include <string>

#include "base/LayerModule.hpp"
#include "platform/voice/VoiceAbi.h"

namespace {

// Speaks text through espeak-ng and passes the samples to the caller's sink as they are made. An
// entry converts the C arguments and calls speak, which holds the lock for the whole run, sets the
// shared sink pointers, synthesises and clears them again. During synthesis espeak calls back into
// onSamples, which reads those pointers.
std::mutex& lock() {
    static std::mutex m;
    return m;
}

// The run's sink and rate while espeak synthesises; read by the callback under the lock.
QuorvantVoiceSink current = nullptr;
void* currentState = nullptr;
bool* currentStopped = nullptr;
int sampleRate = 0;

int onSamples(short* samples, int count, espeak_EVENT*) {
    // espeak marks the end of synthesis with null samples, which must not reach the sink.
    if (!samples || count <= 0 || !current) return 0;
    if (!current(currentState, reinterpret_cast<const std::int16_t*>(samples),
                 static_cast<std::size_t>(count), sampleRate)) {
        *currentStopped = true;
        // To espeak, 1 means abort and 0 continue, the reverse of the sink's own answer.
        return 1;
    }
    return 0;
}

bool speak(const char* dataPath, const char* text, const char* voice, int wordsPerMinute,
           QuorvantVoiceSink sink, void* state, bool* stopped, std::string* error) {
    std::lock_guard guard(lock());
    // A positive rate doubles as the sign that espeak has started, so `dataPath` counts only until
    // the first success. A failed start puts the rate back to 0, and the next call tries again.
    if (sampleRate <= 0) {
        sampleRate =
            espeak_Initialize(AUDIO_OUTPUT_SYNCHRONOUS, 200, dataPath, espeakINITIALIZE_DONT_EXIT);
        if (sampleRate <= 0) {
            sampleRate = 0;
            *error = "Text to speech couldn\u2019t start espeak-ng.";
            return false;
        }
        espeak_SetSynthCallback(onSamples);
    }
    // Chosen on every call, since espeak keeps the last voice. An empty or refused name falls back
    // to "en".
    if (*voice == '\0' || espeak_SetVoiceByName(voice) != EE_OK) {
        if (espeak_SetVoiceByName("en") != EE_OK) {
            *error = "Text to speech found no voice.";
            return false;
        }
    }
    espeak_SetParameter(espeakRATE, wordsPerMinute, 0);
    current = sink;
    currentState = state;
    currentStopped = stopped;
    // In synchronous mode this returns after the last callback, so the pointers can be cleared
    // right after it. The size includes the closing NUL.
    const espeak_ERROR result = espeak_Synth(text, std::strlen(text) + 1, 0, POS_CHARACTER, 0,
                                             espeakCHARS_UTF8, nullptr, nullptr);
    current = nullptr;
    currentState = nullptr;
    currentStopped = nullptr;
    // A run the sink stopped counts as success, whatever espeak returns; the caller learns of it
    // through `stopped`.
    if (result != EE_OK && !*stopped) {
        *error = "Text to speech failed.";
        return false;
    }
    return true;
}

int speakEntry(QuorvantBytes dataPath, QuorvantBytes text, QuorvantBytes voice, int wordsPerMinute,
               QuorvantVoiceSink sink, void* state, int* stopped, QuorvantBuffer* message) {
    *stopped = 0;
    return quorvant::layer::guard(message, "Text to speech failed.", [&] {
        bool wasStopped = false;
        std::string error;
        // The temporary strings behind these c_str() pointers live until the full call ends.
        const bool spoken = speak(
            quorvant::layer::text(dataPath).c_str(), quorvant::layer::text(text).c_str(),
            quorvant::layer::text(voice).c_str(), wordsPerMinute, sink, state, &wasStopped, &error);
        *stopped = wasStopped;
        return spoken ? QUORVANT_STATUS_OK : quorvant::layer::refuse(message, error);
    });
}

const QuorvantVoiceTable kTable = {
    {QUORVANT_VOICE_ABI, sizeof(QuorvantVoiceTable), quorvant::layer::freeBuffer},
    speakEntry,
};

}  // namespace

QUORVANT_LAYER_EXPORT const QuorvantTableHeader* quorvant_layer_table() {
    return &kTable.header;
}
