/* The keystore module's table (base/LayerAbi.h). */
#ifndef QUORVANT_PLATFORM_KEYSTORE_ABI_H
#define QUORVANT_PLATFORM_KEYSTORE_ABI_H

#include "base/LayerAbi.h"

#ifdef __cplusplus
extern "C" {
#endif

#define QUORVANT_KEYSTORE_ABI 1

typedef struct QuorvantKeystoreTable {
    QuorvantTableHeader header;
    /* *status: 0 found (the secret in `secret`), 1 not found, 2 the keyring did not answer. */
    int (*lookup)(QuorvantBytes service, QuorvantBytes account, int* status, QuorvantBuffer* secret,
                  QuorvantBuffer* message);
    /* *stored: 1 when the keyring took the secret. */
    int (*store)(QuorvantBytes service, QuorvantBytes account, QuorvantBytes label,
                 QuorvantBytes secret, int* stored, QuorvantBuffer* message);
} QuorvantKeystoreTable;

#ifdef __cplusplus
}
#endif

#endif
