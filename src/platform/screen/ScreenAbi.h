/* The screen module's table (base/LayerAbi.h). */
#ifndef QUORVANT_PLATFORM_SCREEN_ABI_H
#define QUORVANT_PLATFORM_SCREEN_ABI_H

#include "base/LayerAbi.h"

#ifdef __cplusplus
extern "C" {
#endif

#define QUORVANT_SCREEN_ABI 1

/* A rectangle in X11 root coordinates. */
typedef struct QuorvantScreenBox {
    double x, y, width, height;
} QuorvantScreenBox;

/* A window to move: its id and its decorations' widths. */
typedef struct QuorvantScreenWindow {
    uint32_t window;
    double left, right, top, bottom;
} QuorvantScreenWindow;

typedef struct QuorvantScreenTable {
    QuorvantTableHeader header;
    /* *outcome: 0 done, 1 no X11 display, 2 refused. */
    int (*display_off)(int* outcome, QuorvantBuffer* message);
    /* `window`: a record (base/LayerRecord.hpp) of the outcome, the window, its frame (x, y,
     * width, height), its decorations (left, right, top, bottom) and the monitors, each its frame
     * and visible box. */
    int (*front_window)(int other_process, QuorvantBuffer* window, QuorvantBuffer* message);
    int (*move_window)(const QuorvantScreenWindow* window, const QuorvantScreenBox* frame,
                       QuorvantBuffer* message);
} QuorvantScreenTable;

#ifdef __cplusplus
}
#endif

#endif
