// The one function a window module exports: its table, made by the window's own code (named by
// QUORVANT_WINDOW_TABLE when the module is built).
#include "app/windows/WindowTable.h"

extern "C" const quorvant_window_table_t* QUORVANT_WINDOW_TABLE(void);

extern "C" __attribute__((visibility("default"))) const quorvant_window_table_t*
quorvant_window_table(void) {
    return QUORVANT_WINDOW_TABLE();
}
