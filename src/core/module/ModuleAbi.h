/* The seam between the program and a tool-family module (libquorvant-<family>.so). Plain C, valid
 * as C and as C++: no C++ type, allocation or exception of one side reaches the other, so a module
 * needs nothing of the program's build but this header. A module exports one symbol,
 * quorvant_module_table, which returns its table; everything else in it is hidden.
 *
 * It speaks the words every table shares (base/SeamAbi.h): texts and byte strings are counted
 * bytes, never NUL-terminated, and the table begins with the shared header. What the program hands
 * over is only read, and only during the call. What a run hands back belongs to the module until
 * the program returns it through the table's `free_result`. No entry of the table throws or
 * unwinds. */
#ifndef QUORVANT_MODULE_ABI_H
#define QUORVANT_MODULE_ABI_H

#include <stddef.h>

#include "base/SeamAbi.h"

#ifdef __cplusplus
extern "C" {
#endif

/* Raised whenever the layout or the meaning of anything below changes; the program refuses a
 * module of another version. */
#define QUORVANT_MODULE_ABI_VERSION 5u

#define QUORVANT_MODULE_TABLE_SYMBOL "quorvant_module_table"

typedef struct QuorvantPair {
    QuorvantBytes key;
    QuorvantBytes value;
} QuorvantPair;

/* How a run, or one read of a streamed input, ended. The first four kinds of tool error come
 * first; a fault of the build (a module missing, damaged, of another version or without the work
 * asked of it) is the last. */
typedef enum QuorvantEnded {
    QUORVANT_INVALID_INPUT = 0,
    QUORVANT_UNKNOWN_MODE = 1,
    QUORVANT_UNAVAILABLE = 2,
    QUORVANT_FAILED = 3,
    QUORVANT_DONE = 4,
    QUORVANT_CANCELLED = 5,
    QUORVANT_OUT_OF_MEMORY = 6,
    /* A length beyond what a container can hold; the message says which. */
    QUORVANT_TOO_LONG = 7,
    /* Any other failure; the message is its description. */
    QUORVANT_OTHER = 8,
    QUORVANT_BUILD_FAULT = 9
} QuorvantEnded;

/* Text read a piece at a time, for a tool that reads streams. */
typedef struct QuorvantStream {
    void* program;
    /* Up to `capacity` bytes into `buffer`: their count, 0 only at the end. On failure returns -1
     * and sets *ended and *message; the message stays readable until the next read. */
    ptrdiff_t (*read)(void* program, char* buffer, size_t capacity, int* ended,
                      QuorvantBytes* message);
    /* How many bytes are likely to come, when the source knows; else 0. */
    size_t (*size_hint)(void* program);
} QuorvantStream;

typedef enum QuorvantInputKind {
    QUORVANT_INPUT_TEXT = 0,
    QUORVANT_INPUT_FILES = 1,
    QUORVANT_INPUT_NONE = 2,
    QUORVANT_INPUT_STREAM = 3
} QuorvantInputKind;

typedef struct QuorvantInput {
    int kind; /* QuorvantInputKind */
    QuorvantBytes text;
    const QuorvantBytes* files;
    size_t file_count;
    const QuorvantStream* stream;
} QuorvantInput;

/* How a run learns that it is asked to stop. The module calls `watch` once at the start of a
 * run: from then on the program calls `stop(module)` once when the run is asked to stop (at once
 * when it already was), until the module calls `unwatch`; after `unwatch` returns, `stop` is never
 * called again. */
typedef struct QuorvantStop {
    void* program;
    void (*watch)(void* program, void (*stop)(void* module), void* module);
    void (*unwatch)(void* program);
} QuorvantStop;

typedef struct QuorvantRequest {
    QuorvantBytes tool_id;
    QuorvantBytes mode;
    const QuorvantPair* params;
    size_t param_count;
    QuorvantInput input;
    /* The output folder; data is NULL for none. */
    QuorvantBytes output_folder;
    /* How far the run has come, from 0 to 1; NULL for no one listening. */
    void (*progress)(void* program, double fraction);
    void* progress_program;
    /* NULL when the run can't be asked to stop. */
    const QuorvantStop* stop;
    /* Called on the run's thread with each name the run publishes, as it takes it, so that the
     * program can remove it should the process have to end while the run is stuck; NULL for no
     * one listening. */
    void (*published)(void* program, QuorvantBytes path);
    void* published_program;
    /* The parameters the tool declares only for other modes, left out of `params`: work that reads
     * one ends in a fault of the build. */
    const QuorvantBytes* undeclared;
    size_t undeclared_count;
} QuorvantRequest;

typedef enum QuorvantResultKind {
    QUORVANT_RESULT_TEXT = 0,
    QUORVANT_RESULT_IMAGE = 1,
    QUORVANT_RESULT_FILES = 2
} QuorvantResultKind;

/* What a run hands back. When `ended` is not QUORVANT_DONE, `bytes` holds the error's message
 * (a tool error's payload) and nothing else is set. */
typedef struct QuorvantResult {
    int ended;  /* QuorvantEnded */
    int kind;   /* QuorvantResultKind */
    int prompt; /* a text that asks for what is missing rather than an answer */
    QuorvantBytes bytes;
    const QuorvantBytes* files;
    size_t file_count;
    const QuorvantBytes* failures;
    size_t failure_count;
    const QuorvantBytes* notices;
    size_t notice_count;
    /* The names the run published (new outputs, never an input it changed), for the program to
     * take back should the run it is part of be stopped later. */
    const QuorvantBytes* published;
    size_t published_count;
    void* module; /* the module's own, for `free_result` */
} QuorvantResult;

/* The modes a tool's work has a row for. */
typedef struct QuorvantModes {
    size_t count;
    const char* const* ids;
} QuorvantModes;

typedef struct QuorvantModuleTable {
    /* First, so a program can read the version whatever else changed; its free is NULL, as the
     * module hands back results rather than buffers. */
    QuorvantTableHeader header;
    size_t tool_count;
    const char* const* tool_ids;
    /* Runs the work of `request->tool_id` and fills `*result`, which must be zeroed beforehand
     * and handed back to `free_result` once read, whatever ended. */
    void (*run)(const QuorvantRequest* request, QuorvantResult* result);
    void (*free_result)(QuorvantResult* result);
    /* For each tool of `tool_ids`, in its order, the modes its work runs. */
    const QuorvantModes* tool_modes;
} QuorvantModuleTable;

/* The one symbol a module exports; NULL when the module couldn't make its table. */
typedef const QuorvantModuleTable* (*QuorvantModuleTableFunction)(void);

#ifdef __cplusplus
}
#endif

#endif
