/* The plain-C edge between the desktop program and the modules of its heavier windows (PDF
 * editor, recorder, scanner, calendar, annotation editor). A module is loaded by the window
 * process that runs its windows (WindowProcess.hpp), or by a test; it is never unloaded, as the
 * process ends instead. Each module exports one function,
 * quorvant_window_table, returning the table below, which begins with the header every table
 * shares (base/SeamAbi.h); nothing but C types and function pointers crosses it, and no exception
 * leaves a module through it. Everything runs on the GUI thread unless
 * a comment says otherwise. */
#ifndef QUORVANT_APP_WINDOWS_WINDOWTABLE_H
#define QUORVANT_APP_WINDOWS_WINDOWTABLE_H

#include <stddef.h>
#include <stdint.h>

#include "base/SeamAbi.h"

#ifdef __cplusplus
extern "C" {
#endif

#define QUORVANT_WINDOW_ABI 7

/* What the program lends its window modules; it outlives every window they open. */
typedef struct quorvant_window_host_t {
    void* context;
    /* Shows `message` (UTF-8) as the program's short notice. */
    void (*toast)(void* context, const char* message);
    /* The tray icon's frame as x, y, width, height; 0 when the tray does not tell. */
    int (*tray_geometry)(void* context, int frame[4]);
    /* Lets the person select an area of the screen and calls `with_file` with a picture of it
     * while that file exists; 0 when cancelled or impossible. Called on a worker thread. */
    int (*grab_screen)(void* context, void (*with_file)(void* argument, const char* path),
                       void* argument);
    /* A window of the module closed, what it held was freed and nothing it started is still at
     * work: a window process with no window left says so to its program and may end. Called on
     * the GUI thread. */
    void (*window_released)(void* context);
    /* Keeps the UTF-8 `text` under `name` for the module, in memory, for the life of the program:
     * what a window should find again in the next window process of its module. A later keep of
     * the same name replaces it. */
    void (*keep)(void* context, const char* name, const char* text);
    /* The text last kept under `name`, valid until the next keep; NULL when there is none. */
    const char* (*kept)(void* context, const char* name);
    /* Runs the tool `command` (a tool id and its mode: "img2pdf.fit") over the UTF-8 paths
     * `files` with the program's catalogue, so that no module holds one of its own, and calls
     * `done` once before it returns: with the files the run wrote and a NULL message, or with
     * none and the one sentence saying why it failed. Called on a worker thread; the run takes
     * as long as the tool does. */
    void (*run_tool)(void* context, const char* command, const char* const* files,
                     size_t file_count,
                     void (*done)(void* argument, const char* const* files, size_t file_count,
                                  const char* message),
                     void* argument);
    /* Shows the file at the UTF-8 `path` in the file manager, without waiting for it: the
     * program's own, so that no answer of the file manager's arrives in a process that ended. */
    void (*reveal)(void* context, const char* path);
} quorvant_window_host_t;

typedef struct quorvant_window_table_t {
    /* abi_version QUORVANT_WINDOW_ABI; free NULL, as nothing comes back in a buffer. */
    QuorvantTableHeader header;
    /* Opens the module's window `name` (or brings it forward), for `mode` ("" for none) and the
     * UTF-8 paths `files`, over `parent` (a QWidget*, or NULL). Returns the module's opaque handle
     * of that window, NULL when nothing opened. */
    void* (*open)(const quorvant_window_host_t* host, const char* name, const char* mode,
                  const char* const* files, size_t file_count, void* parent);
    /* The handle of the window `name` when the module has made it, else NULL. */
    void* (*find)(const char* name);
    /* Follows the program's appearance: 0 light, 1 dark. Any thread. */
    void (*set_appearance)(int appearance);
    /* Closes every window of the module and frees what it holds. */
    void (*close_all)(void);
    /* Closes every window of the module as the person would close it, one after the other: a
     * window with unsaved work comes forward and asks its own question first. 1 once every window
     * has closed; 0 as soon as the person kept one open (those not yet asked stay open too). */
    int (*close_asking)(void);
} quorvant_window_table_t;

typedef const quorvant_window_table_t* (*quorvant_window_table_function)(void);

#ifdef __cplusplus
}
#endif

#endif
