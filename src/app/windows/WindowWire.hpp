// What the program and one of its window processes say to each other over a pipe: a message a
// line, its fields apart by tabs, the first naming what it is. A backslash, a tab or a line end
// inside a field is written \\, \t or \n; every other byte passes as it is, so a file name that
// isn't UTF-8 arrives as it left.
//
// The program to the window process:
//   appearance <0 light | 1 dark>      follow it from now on
//   tray <x> <y> <width> <height>      where the tray icon is (no fields: the tray doesn't say)
//   kept <name> <text>                 what a window of the module kept before
//   open <number> <window> <mode> <file>…
//                                      open the window or bring it forward; the opens to one
//                                      process are numbered 1, 2, … in the order sent
//   quit <number>                      close every window as the person would: one with unsaved
//                                      work comes forward and asks first
//   ping <number>                      answer at once: the program waits on this process
//   close                              close every window and end
// The program's end of the pipe closing (however the program ended) asks the process to close
// every window as "quit" does, and to end once they have gone.
// The window process to the program:
//   toast <message>                    show the program's notice
//   reveal <path>                      show the file in the file manager
//   keep <name> <text>                 keep this for the module's next window
//   opened <number>                    that open was handled (its window shown, or why not said):
//                                      should the process end now, it isn't sent again
//   idle <number>                      every window closed, the last open handled being that
//                                      number: the program answers "close" when it sent no later
//                                      open, and otherwise waits for the next "idle"
//   quit <number> <1 | 0>              after that quit: every window closed, or one kept open
//   unsaved <1 | 0>                    whether a window now holds unsaved work (said as it
//                                      changes): a process ended for not answering loses it
//   pong <number>                      the answer to that ping, whatever the windows wait on
#pragma once

#include <QByteArray>
#include <QList>

namespace quorvant::app::wire {

// One message, with its line end.
QByteArray line(const QList<QByteArray>& fields);
// The fields of one line, given without its line end.
QList<QByteArray> fields(const QByteArray& line);
// The whole lines at the start of `buffer`, without their line ends, taken out of it; a last line
// not yet ended stays.
QList<QByteArray> takeLines(QByteArray& buffer);

}  // namespace quorvant::app::wire
