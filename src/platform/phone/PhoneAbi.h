/* The phone module's table (base/LayerAbi.h). */
#ifndef QUORVANT_PLATFORM_PHONE_ABI_H
#define QUORVANT_PLATFORM_PHONE_ABI_H

#include "base/LayerAbi.h"

#ifdef __cplusplus
extern "C" {
#endif

#define QUORVANT_PHONE_ABI 1

/* One number found: UTF-8 byte offsets into the searched text. */
typedef struct QuorvantPhoneFound {
    uint64_t begin;
    uint64_t end;
} QuorvantPhoneFound;

typedef struct QuorvantPhoneTable {
    QuorvantTableHeader header;
    /* `found`: QuorvantPhoneFound records, in order of position. */
    int (*find_numbers)(QuorvantBytes text, QuorvantBytes region, QuorvantBuffer* found,
                        QuorvantBuffer* message);
} QuorvantPhoneTable;

#ifdef __cplusplus
}
#endif

#endif
