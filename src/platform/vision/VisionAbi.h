/* The vision module's table (base/LayerAbi.h). */
#ifndef QUORVANT_PLATFORM_VISION_ABI_H
#define QUORVANT_PLATFORM_VISION_ABI_H

#include "base/LayerAbi.h"

#ifdef __cplusplus
extern "C" {
#endif

#define QUORVANT_VISION_ABI 2

/* An 8-bit grey picture, top row first, `width` bytes a row. */
typedef struct QuorvantVisionGray {
    int width;
    int height;
    const uint8_t* pixels;
} QuorvantVisionGray;

/* A face as the vision layer describes it (platform/vision/Vision.hpp). */
typedef struct QuorvantVisionFace {
    double x, y, width, height;
    double roll;
    int has_roll;
} QuorvantVisionFace;

typedef struct QuorvantVisionTable {
    QuorvantTableHeader header;
    /* *models: 0 when the face models are not installed. `faces`: QuorvantVisionFace records,
     * largest first. */
    int (*faces)(const QuorvantVisionGray* picture, int* models, QuorvantBuffer* faces,
                 QuorvantBuffer* message);
    /* *found: 1 with the horizon's angle in *angle. */
    int (*horizon)(const QuorvantVisionGray* picture, int* found, double* angle,
                   QuorvantBuffer* message);
    /* Smooths the colour bands of `rgba` (width * height * 4 bytes) in place. */
    int (*denoise)(uint8_t* rgba, int width, int height, double level, QuorvantBuffer* message);
    /* Writes the subject's mask (width * height bytes) of `rgba` (4 bytes a pixel, alpha
     * premultiplied), judged as it looks over white. *outcome: 0 found, 1 none, 2 cancelled;
     * `cancelled` is asked now and then with `state`. */
    int (*subject)(const uint8_t* rgba, int width, int height, uint8_t* mask,
                   int (*cancelled)(void* state), void* state, int* outcome,
                   QuorvantBuffer* message);
} QuorvantVisionTable;

#ifdef __cplusplus
}
#endif

#endif
