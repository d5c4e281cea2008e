/* The document module's table (base/LayerAbi.h). */
#ifndef QUORVANT_PLATFORM_DOCUMENT_ABI_H
#define QUORVANT_PLATFORM_DOCUMENT_ABI_H

#include "base/LayerAbi.h"

#ifdef __cplusplus
extern "C" {
#endif

#define QUORVANT_DOCUMENT_ABI 1

/* Hands a page's footer text to the module through `put` (called once, with `sink`); returns 0
 * when the text could not be had, which ends the layout. */
typedef int (*QuorvantDocumentFooter)(void* state, int page, int count,
                                      void (*put)(void* sink, const char* text, size_t size),
                                      void* sink);

enum QuorvantDocumentOutcome {
    QUORVANT_DOCUMENT_DONE = 0,
    QUORVANT_DOCUMENT_TOO_MANY_PAGES = 1, /* nothing was drawn */
    QUORVANT_DOCUMENT_NO_PLATFORM = 2,    /* Qt's offscreen platform did not start */
};

typedef struct QuorvantDocumentTable {
    QuorvantTableHeader header;
    /* Lays the page (HTML) out on pages of width x height points; `footer` may be NULL. When
     * *outcome is QUORVANT_DOCUMENT_DONE, `pdf` holds the file and *pages its page count. */
    int (*pdf)(QuorvantBytes page, double width, double height, double margin,
               QuorvantDocumentFooter footer, void* state, int max_pages, int* outcome, int* pages,
               QuorvantBuffer* pdf, QuorvantBuffer* message);
} QuorvantDocumentTable;

#ifdef __cplusplus
}
#endif

#endif
