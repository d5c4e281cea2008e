/* The XML module's table (base/LayerAbi.h). */
#ifndef QUORVANT_PLATFORM_XML_ABI_H
#define QUORVANT_PLATFORM_XML_ABI_H

#include "base/LayerAbi.h"

#ifdef __cplusplus
extern "C" {
#endif

#define QUORVANT_XML_ABI 1

typedef struct QuorvantXmlTable {
    QuorvantTableHeader header;
    /* layout: 0 pretty, 1 compact. *ok: 1 with the document in `text`, 0 with the reader's
     * description of the fault there instead. */
    int (*rewrite)(QuorvantBytes document, int layout, int* ok, QuorvantBuffer* text,
                   QuorvantBuffer* message);
} QuorvantXmlTable;

#ifdef __cplusplus
}
#endif

#endif
