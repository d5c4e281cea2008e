/* What crosses between a platform layer and its module (libquorvant-<layer>.so): plain C only, so
 * that neither side depends on the other's C++ runtime, allocator or exceptions. A module exports
 * one function, quorvant_layer_table, that hands out a constant table beginning with the header
 * below. Arguments go in as pointers and lengths; results come back in buffers the module
 * allocates and the caller gives back through the table's own free_buffer. Every entry returns a
 * status, and nothing thrown inside a module leaves it. */
#ifndef QUORVANT_BASE_LAYER_ABI_H
#define QUORVANT_BASE_LAYER_ABI_H

#include <stddef.h>
#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

/* Bytes handed in: read during the call only, never kept. */
typedef struct QuorvantSpan {
    const char* data;
    size_t size;
} QuorvantSpan;

/* Bytes handed back: allocated by the module, released with the table's free_buffer. Empty
 * (data NULL) until the module fills it. */
typedef struct QuorvantBuffer {
    unsigned char* data;
    size_t size;
} QuorvantBuffer;

/* What every entry returns. */
#define QUORVANT_LAYER_OK 0
#define QUORVANT_LAYER_FAILED 1    /* the message buffer holds one sentence saying why */
#define QUORVANT_LAYER_NO_MEMORY 2 /* nothing more could be allocated; no message */

typedef struct QuorvantLayerHeader {
    /* The layer's own table version, raised whenever an entry or a record changes, so that a
     * module from another build is refused instead of being called through the wrong entries. */
    uint32_t abi_version;
    /* The size of the whole table, header included. */
    uint32_t size;
    /* Releases a buffer the module filled and leaves it empty; an empty buffer is fine. */
    void (*free_buffer)(QuorvantBuffer* buffer);
} QuorvantLayerHeader;

/* The one function every layer module exports. */
typedef const QuorvantLayerHeader* (*QuorvantLayerEntry)(void);
#define QUORVANT_LAYER_ENTRY "quorvant_layer_table"

#ifdef __cplusplus
}
#define QUORVANT_LAYER_EXPORT extern "C" __attribute__((visibility("default")))
#endif

#endif
