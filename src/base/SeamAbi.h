/* The words every module's table speaks, whatever its kind (tool family, platform layer, desktop
 * program, window): counted bytes, a status with its sentence, and the header each table begins
 * with. Plain C, so that neither side depends on the other's C++ runtime, allocator or
 * exceptions. */
#ifndef QUORVANT_BASE_SEAM_ABI_H
#define QUORVANT_BASE_SEAM_ABI_H

#include <stddef.h>
#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

/* Bytes handed in: counted, never NUL-terminated (texts are UTF-8), read during the call only and
 * never kept. */
typedef struct QuorvantBytes {
    const char* data;
    size_t size;
} QuorvantBytes;

/* Bytes handed back: allocated by the module, released with its table's header.free. Empty (data
 * NULL) until the module fills it. */
typedef struct QuorvantBuffer {
    unsigned char* data;
    size_t size;
} QuorvantBuffer;

/* What an entry returns. A failure's sentence comes back in the buffer the entry takes for it. */
#define QUORVANT_STATUS_OK 0
#define QUORVANT_STATUS_FAILED 1    /* the message buffer holds one sentence saying why */
#define QUORVANT_STATUS_NO_MEMORY 2 /* nothing more could be allocated; no message */
/* A table's own statuses, each with its sentence, count from here. */
#define QUORVANT_STATUS_OWN 3

/* The first member of every table. */
typedef struct QuorvantTableHeader {
    /* The table's own version, raised whenever an entry or a record changes, so that a module
     * from another build is refused instead of being called through the wrong entries. */
    uint32_t abi_version;
    /* The size of the whole table, header included. */
    uint32_t size;
    /* Releases a buffer the module filled and leaves it empty; an empty buffer is fine. NULL for
     * a table that hands back no buffer. */
    void (*free)(QuorvantBuffer* buffer);
} QuorvantTableHeader;

#ifdef __cplusplus
}
#endif

#endif
