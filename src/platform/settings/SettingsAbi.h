/* The settings module's table (base/LayerAbi.h). */
#ifndef QUORVANT_PLATFORM_SETTINGS_ABI_H
#define QUORVANT_PLATFORM_SETTINGS_ABI_H

#include "base/LayerAbi.h"

#ifdef __cplusplus
extern "C" {
#endif

#define QUORVANT_SETTINGS_ABI 1

typedef struct QuorvantSettingsTable {
    QuorvantTableHeader header;
    /* Each switches a setting. *ok: 1 with the new value in *value; 0 with the reason in
     * `error`. */
    int (*toggle_dark)(int* ok, int* value, QuorvantBuffer* error, QuorvantBuffer* message);
    int (*toggle_hidden)(int* ok, int* value, QuorvantBuffer* error, QuorvantBuffer* message);
} QuorvantSettingsTable;

#ifdef __cplusplus
}
#endif

#endif
