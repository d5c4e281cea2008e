// The one QApplication of the benchmark program, offscreen unless told otherwise, with the
// program's own fonts, made by the first benchmark that draws widgets.
#pragma once

#include <QApplication>

#include "app/design/Typeface.hpp"

namespace quorvant::bench {

inline void ensureApp() {
    static QApplication* app = [] {
        if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
        static int argc = 1;
        static char name[] = "quorvant_bench";
        static char* argv[] = {name, nullptr};
        auto* a = new QApplication(argc, argv);
        design::Typeface::registerFonts();
        return a;
    }();
    (void)app;
}

}  // namespace quorvant::bench
