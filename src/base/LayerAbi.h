/* What crosses between a platform layer and its module (libquorvant-<layer>.so): plain C only, so
 * that neither side depends on the other's C++ runtime, allocator or exceptions. A module exports
 * one function, quorvant_layer_table, that hands out a constant table beginning with the shared
 * header (base/SeamAbi.h). Arguments go in as counted bytes; results come back in buffers the
 * module allocates and the caller gives back through the header's free. Every entry returns a
 * status, with one sentence in a message buffer when it failed, and nothing thrown inside a module
 * leaves it. */
#ifndef QUORVANT_BASE_LAYER_ABI_H
#define QUORVANT_BASE_LAYER_ABI_H

#include "base/SeamAbi.h"

#ifdef __cplusplus
extern "C" {
#endif

/* The one function every layer module exports. */
typedef const QuorvantTableHeader* (*QuorvantLayerEntry)(void);
#define QUORVANT_LAYER_ENTRY "quorvant_layer_table"

#ifdef __cplusplus
}
#define QUORVANT_LAYER_EXPORT extern "C" __attribute__((visibility("default")))
#endif

#endif
