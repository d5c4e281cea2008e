/* The seam between the executable and the desktop program's module (libquorvant-app.so). Plain
 * C, as every module's table: the module exports one function, quorvant_app_table, returning the
 * table below, which begins with the header every table shares (base/SeamAbi.h), and no exception
 * leaves it. */
#ifndef QUORVANT_APP_APPTABLE_H
#define QUORVANT_APP_APPTABLE_H

#include "base/SeamAbi.h"

#ifdef __cplusplus
extern "C" {
#endif

/* Raised whenever an entry changes; the executable refuses a module of another version. */
#define QUORVANT_APP_ABI 2

#define QUORVANT_APP_TABLE_SYMBOL "quorvant_app_table"

typedef struct QuorvantAppTable {
    /* abi_version QUORVANT_APP_ABI; free NULL, as nothing comes back in a buffer. */
    QuorvantTableHeader header;
    /* Runs the desktop program over the executable's arguments (argv[0] first, argv[argc] NULL)
     * and returns the process's exit status. What goes wrong inside is said on standard error
     * and ends as status 1. */
    int (*run)(int argc, char** argv);
} QuorvantAppTable;

typedef const QuorvantAppTable* (*QuorvantAppTableFunction)(void);

#ifdef __cplusplus
}
#endif

#endif
