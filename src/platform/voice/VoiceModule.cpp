// The voice module: espeak-ng behind one lock, since the library keeps its state in globals and
// is not re-entrant. A module of its own, so espeak loads only when text is spoken.
#include <espeak-ng/speak_lib.h>

#include <cstring>
#include <mutex>

#include "platform/voice/Voice.hpp"

namespace {

std::mutex& lock() {
    static std::mutex m;
    return m;
}

// The run's sink and rate while espeak synthesises; read by the callback under the lock.
const quorvant::voice::Sink* current = nullptr;
bool* currentStopped = nullptr;
int sampleRate = 0;

int onSamples(short* samples, int count, espeak_EVENT*) {
    if (!samples || count <= 0 || !current) return 0;
    if (!(*current)(reinterpret_cast<const std::int16_t*>(samples), static_cast<std::size_t>(count),
                    sampleRate)) {
        *currentStopped = true;
        return 1;
    }
    return 0;
}

}  // namespace

extern "C" __attribute__((visibility("default"))) bool quorvant_voice_speak(
    const char* dataPath, const char* text, const char* voice, int wordsPerMinute,
    const quorvant::voice::Sink* sink, bool* stopped, std::string* error) {
    std::lock_guard guard(lock());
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
    if (*voice == '\0' || espeak_SetVoiceByName(voice) != EE_OK) {
        if (espeak_SetVoiceByName("en") != EE_OK) {
            *error = "Text to speech found no voice.";
            return false;
        }
    }
    espeak_SetParameter(espeakRATE, wordsPerMinute, 0);
    current = sink;
    currentStopped = stopped;
    const espeak_ERROR result = espeak_Synth(text, std::strlen(text) + 1, 0, POS_CHARACTER, 0,
                                             espeakCHARS_UTF8, nullptr, nullptr);
    current = nullptr;
    currentStopped = nullptr;
    if (result != EE_OK && !*stopped) {
        *error = "Text to speech failed.";
        return false;
    }
    return true;
}
