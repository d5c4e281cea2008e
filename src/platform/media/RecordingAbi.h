/* The recording module's table (base/LayerAbi.h): the screen recorder and the voice recorder's
 * sound files, whose FFmpeg libraries load only once something is recorded. */
#ifndef QUORVANT_PLATFORM_RECORDING_ABI_H
#define QUORVANT_PLATFORM_RECORDING_ABI_H

#include "base/LayerAbi.h"

#ifdef __cplusplus
extern "C" {
#endif

#define QUORVANT_RECORDING_ABI 1

typedef struct QuorvantScreenOptions {
    QuorvantBytes display; /* ":0"; empty: $DISPLAY */
    int32_t x, y, width, height;
    QuorvantBytes file; /* a new file, created exclusively */
    int32_t with_mic;
    int32_t with_system_audio;
    int32_t max_frames_per_second;
} QuorvantScreenOptions;

/* A failure while a recording runs, on the capture thread: one phrase without a final period. */
typedef void (*QuorvantRecordingFailed)(void* user, const char* reason, size_t size);

#define QUORVANT_SOUND_AAC 0 /* AAC, mono, in an MPEG-4 file */
#define QUORVANT_SOUND_CAF 1 /* 32-bit float PCM, mono, in a Core Audio Format file */

typedef struct QuorvantRecordingTable {
    QuorvantTableHeader header;
    /* Starts a screen recording in *recording; `failed` with `user` hears of a later failure
     * until screen_close. A refusal's message is a phrase without a final period. */
    int (*screen_start)(const QuorvantScreenOptions* options, QuorvantRecordingFailed failed,
                        void* user, void** recording, QuorvantBuffer* message);
    /* Ends capture and completes the movie. */
    int (*screen_stop)(void* recording, QuorvantBuffer* message);
    void (*screen_frames)(void* recording, int64_t* kept, int64_t* dropped);
    /* Stops a recording still running (the movie so far is kept) and lets go of it. */
    void (*screen_close)(void* recording);
    /* A sound file of `kind` (QUORVANT_SOUND_*) in *sound, into `file` (already made, empty). */
    int (*sound_open)(int32_t kind, QuorvantBytes file, int32_t rate, void** sound,
                      QuorvantBuffer* message);
    int (*sound_write)(void* sound, const float* samples, size_t count, QuorvantBuffer* message);
    int (*sound_finish)(void* sound, QuorvantBuffer* message);
    void (*sound_close)(void* sound);
} QuorvantRecordingTable;

#ifdef __cplusplus
}
#endif

#endif
