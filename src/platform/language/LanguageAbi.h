/* The language module's table (base/LayerAbi.h). */
#ifndef QUORVANT_PLATFORM_LANGUAGE_ABI_H
#define QUORVANT_PLATFORM_LANGUAGE_ABI_H

#include "base/LayerAbi.h"

#ifdef __cplusplus
extern "C" {
#endif

#define QUORVANT_LANGUAGE_ABI 2

/* Up to three language codes (each ending in NUL) and their percentages, most likely first. When
 * there are none, cld2's best effort for a text too short to tell for sure: a code (empty when it
 * has none either) and its percentage, for the caller to weigh. */
typedef struct QuorvantLanguageGuesses {
    char codes[3][16];
    int percents[3];
    int count;
    char likelyCode[16];
    int likelyPercent;
} QuorvantLanguageGuesses;

typedef struct QuorvantLanguageTable {
    QuorvantTableHeader header;
    int (*detect)(QuorvantBytes text, QuorvantLanguageGuesses* guesses, QuorvantBuffer* message);
} QuorvantLanguageTable;

#ifdef __cplusplus
}
#endif

#endif
