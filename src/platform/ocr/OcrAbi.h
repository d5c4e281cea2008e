/* The OCR module's table (base/LayerAbi.h). */
#ifndef QUORVANT_PLATFORM_OCR_ABI_H
#define QUORVANT_PLATFORM_OCR_ABI_H

#include "base/LayerAbi.h"

#ifdef __cplusplus
extern "C" {
#endif

#define QUORVANT_OCR_ABI 2

/* An 8-bit grey page, top row first, `width` bytes a row; `rgb` (3 bytes a pixel, the same
 * rows) is the colour picture a searchable PDF shows, NULL for a grey page. */
typedef struct QuorvantOcrPage {
    int width;
    int height;
    const uint8_t* gray;
    const uint8_t* rgb;
} QuorvantOcrPage;

typedef struct QuorvantOcrTable {
    QuorvantTableHeader header;
    /* An engine for the languages ("eng+deu") in *engine, or a refusal. */
    int (*open)(QuorvantBytes data_path, QuorvantBytes languages, int accurate, void** engine,
                QuorvantBuffer* message);
    void (*close)(void* engine);
    /* `lines`: a record (base/LayerRecord.hpp) of the count, then each line's (or word's) text,
     * confidence (float) and x, y, width and height (double). */
    int (*read)(void* engine, const QuorvantOcrPage* page, int dpi, int words,
                QuorvantBuffer* lines, QuorvantBuffer* message);
    /* A script detector in *engine, NULL when its data is not installed. */
    int (*osd_open)(QuorvantBytes data_path, void** engine, QuorvantBuffer* message);
    /* *named: 1 with the script's name in `script`. */
    int (*osd_script)(void* engine, const QuorvantOcrPage* page, int dpi, int* named,
                      QuorvantBuffer* script, QuorvantBuffer* message);
    /* A searchable PDF written to `base` + ".pdf", in *writer, or a refusal. */
    int (*pdf_begin)(QuorvantBytes base, QuorvantBytes data_path, QuorvantBytes title,
                     int text_only, void** writer, QuorvantBuffer* message);
    /* The page recognised by `engine` for a searchable PDF: its words as the text layer's
     * operators in `words`, apart from any writer, so that pages are read on several threads. */
    int (*pdf_read)(void* engine, const QuorvantOcrPage* page, int dpi, QuorvantBuffer* words,
                    QuorvantBuffer* message);
    /* Adds the page's picture with the text layer pdf_read made of it. */
    int (*pdf_add)(void* writer, const QuorvantOcrPage* page, int dpi, QuorvantBytes words,
                   QuorvantBuffer* message);
    int (*pdf_end)(void* writer, QuorvantBuffer* message);
    void (*pdf_free)(void* writer);
} QuorvantOcrTable;

#ifdef __cplusplus
}
#endif

#endif
