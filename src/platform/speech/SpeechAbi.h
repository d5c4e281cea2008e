/* The speech module's table (base/LayerAbi.h). */
#ifndef QUORVANT_PLATFORM_SPEECH_ABI_H
#define QUORVANT_PLATFORM_SPEECH_ABI_H

#include "base/LayerAbi.h"

#ifdef __cplusplus
extern "C" {
#endif

#define QUORVANT_SPEECH_ABI 1

typedef struct QuorvantSpeechTable {
    QuorvantTableHeader header;
    /* A recogniser over the model folder in *recognizer, or a refusal. */
    int (*open)(QuorvantBytes model, void** recognizer, QuorvantBuffer* message);
    /* *going: 0 once the recogniser has stopped part-way. */
    int (*feed)(void* recognizer, const int16_t* samples, size_t count, int* going,
                QuorvantBuffer* message);
    /* `words` (both): a record (base/LayerRecord.hpp) of the count, then each word's text, start
     * and duration in seconds. finish ends the sound; *going as for feed. take hands over the
     * words of the utterances ended so far. */
    int (*finish)(void* recognizer, int* going, QuorvantBuffer* words, QuorvantBuffer* message);
    int (*take)(void* recognizer, QuorvantBuffer* words, QuorvantBuffer* message);
    void (*close)(void* recognizer);
} QuorvantSpeechTable;

#ifdef __cplusplus
}
#endif

#endif
