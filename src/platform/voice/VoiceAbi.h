/* The voice module's table (base/LayerAbi.h). */
#ifndef QUORVANT_PLATFORM_VOICE_ABI_H
#define QUORVANT_PLATFORM_VOICE_ABI_H

#include "base/LayerAbi.h"

#ifdef __cplusplus
extern "C" {
#endif

#define QUORVANT_VOICE_ABI 1

/* Takes each piece of sound as it is made; returns 0 to stop the synthesis. */
typedef int (*QuorvantVoiceSink)(void* state, const int16_t* samples, size_t count, int rate);

typedef struct QuorvantVoiceTable {
    QuorvantTableHeader header;
    /* Speaks `text` with `voice` (empty: the default) from the folder holding espeak-ng-data.
     * *stopped: 1 when the sink stopped it. A refusal when espeak cannot start or speak. */
    int (*speak)(QuorvantBytes data_path, QuorvantBytes text, QuorvantBytes voice,
                 int words_per_minute, QuorvantVoiceSink sink, void* state, int* stopped,
                 QuorvantBuffer* message);
} QuorvantVoiceTable;

#ifdef __cplusplus
}
#endif

#endif
