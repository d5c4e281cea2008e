// The window tables of the heavier windows, for a program that links their code itself (the tests)
// and hands them to WindowModules::provide instead of loading their modules.
#pragma once

#include "app/windows/WindowTable.h"

extern "C" {
const quorvant_window_table_t* quorvant_window_table_annotate(void);
const quorvant_window_table_t* quorvant_window_table_calendar(void);
const quorvant_window_table_t* quorvant_window_table_pdfedit(void);
const quorvant_window_table_t* quorvant_window_table_recorder(void);
const quorvant_window_table_t* quorvant_window_table_scanner(void);
}
