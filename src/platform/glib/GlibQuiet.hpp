// GLib-based libraries (libvips, poppler's GLib face, GIO) write warnings and criticals of their
// own to standard error, some already while they start up and load their modules. The tools speak
// for themselves, so every layer that reaches such a library calls this before its first call
// into it. Header-only: only layers that already build against GLib include it.
#pragma once

#include <glib.h>

#include <initializer_list>

namespace quorvant::glibquiet {

inline void drop(const gchar*, GLogLevelFlags, const gchar*, gpointer) {}
inline GLogWriterOutput dropStructured(GLogLevelFlags, const GLogField*, gsize, gpointer) {
    return G_LOG_WRITER_HANDLED;
}

// Idempotent; cheap after the first call in each module. GLib's handlers are the process's: the
// first caller's stay for all, and a later caller (another module, with its own copy of this
// code) leaves them as they are. A module finds the program's there already (the program calls
// this before it loads one), so every handler is in code that stays as long as the process.
inline void silence() {
    static const bool once = [] {
        // A quark marks that GLib was silenced; GLib keeps its own copy of the name.
        static const char kMark[] = "quorvant-glib-quiet";
        if (g_quark_try_string(kMark)) return true;
        g_quark_from_string(kMark);
        constexpr auto kAll =
            static_cast<GLogLevelFlags>(G_LOG_LEVEL_MASK | G_LOG_FLAG_FATAL | G_LOG_FLAG_RECURSION);
        g_log_set_default_handler(drop, nullptr);
        for (const char* domain : {"GLib", "GModule", "GLib-GObject", "GLib-GIO", "GThread", "VIPS",
                                   "Poppler", "Pango", "dconf"})
            g_log_set_handler(domain, kAll, drop, nullptr);
        // Libraries built for structured logging (pango) write through the log writer instead,
        // which GLib lets a process set only once.
        g_log_set_writer_func(dropStructured, nullptr, nullptr);
        return true;
    }();
    (void)once;
}

}  // namespace quorvant::glibquiet
