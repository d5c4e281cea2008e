// The settings module: GSettings through GIO.
#define G_SETTINGS_ENABLE_BACKEND
#include <gio/gio.h>
#include <gio/gsettingsbackend.h>

#include <cstdlib>
#include <cstring>
#include <string>

#include "base/LayerModule.hpp"
#include "platform/glib/GlibQuiet.hpp"
#include "platform/settings/DesktopSettings.hpp"
#include "platform/settings/SettingsAbi.h"

using quorvant::settings::Outcome;

namespace {

// The program writes no diagnostics of its own, nor lets GIO write its notes.
void silenceGio() {
    quorvant::glibquiet::silence();
}

// Opening a schema that is not installed aborts the process, so each is looked up first.
GSettings* openSchema(const char* id) {
    GSettingsSchemaSource* source = g_settings_schema_source_get_default();
    if (!source) return nullptr;
    GSettingsSchema* schema = g_settings_schema_source_lookup(source, id, TRUE);
    if (!schema) return nullptr;
    GSettings* settings = g_settings_new_full(schema, nullptr, nullptr);
    g_settings_schema_unref(schema);
    return settings;
}

bool hasKey(GSettings* settings, const char* key) {
    GSettingsSchema* schema = nullptr;
    g_object_get(settings, "settings-schema", &schema, nullptr);
    bool has = schema && g_settings_schema_has_key(schema, key);
    if (schema) g_settings_schema_unref(schema);
    return has;
}

// Without a settings service GLib keeps changes in memory and drops them at exit: saying the
// setting changed would be false.
bool willBeSaved(Outcome* out) {
    GSettingsBackend* backend = g_settings_backend_get_default();
    const char* type = G_OBJECT_TYPE_NAME(backend);
    const char* chosen = std::getenv("GSETTINGS_BACKEND");
    bool memory =
        type && std::strstr(type, "Memory") && !(chosen && std::strcmp(chosen, "memory") == 0);
    g_object_unref(backend);
    if (memory)
        out->error =
            "The desktop\u2019s settings service isn\u2019t running, so nothing would be saved.";
    return !memory;
}

// A write GSettings accepted may still be lost: the dconf backend hands it to its service over
// the session bus and drops it when the bus or the service can't be reached. Once the write is
// through, the value read back tells whether it was kept.
bool kept(bool stored, bool wanted, const char* what, Outcome* out) {
    if (stored == wanted) return true;
    out->error = std::string(what) +
                 " couldn\u2019t be saved: the desktop\u2019s settings service can\u2019t be "
                 "reached.";
    return false;
}

}  // namespace

static void toggleDark(Outcome* out) {
    silenceGio();
    GSettings* s = openSchema("org.gnome.desktop.interface");
    if (!s || !hasKey(s, "color-scheme")) {
        if (s) g_object_unref(s);
        out->error =
            "Switching dark mode needs the desktop\u2019s interface settings "
            "(gsettings-desktop-schemas).";
        return;
    }
    if (!willBeSaved(out)) {
        g_object_unref(s);
        return;
    }
    gchar* current = g_settings_get_string(s, "color-scheme");
    bool dark = current && std::strcmp(current, "prefer-dark") == 0;
    g_free(current);
    if (g_settings_set_string(s, "color-scheme", dark ? "default" : "prefer-dark")) {
        g_settings_sync();
        gchar* now = g_settings_get_string(s, "color-scheme");
        const bool darkNow = now && std::strcmp(now, "prefer-dark") == 0;
        g_free(now);
        out->ok = kept(darkNow, !dark, "The colour scheme", out);
        out->value = !dark;
    } else {
        out->error = "The colour scheme couldn\u2019t be changed.";
    }
    g_object_unref(s);
}

static void toggleHidden(Outcome* out) {
    silenceGio();
    GSettings* s = nullptr;
    for (const char* id : {"org.gtk.gtk4.Settings.FileChooser", "org.gtk.Settings.FileChooser"}) {
        s = openSchema(id);
        if (s && hasKey(s, "show-hidden")) break;
        if (s) g_object_unref(s);
        s = nullptr;
    }
    if (!s) {
        out->error = "Showing hidden files needs GTK\u2019s file chooser settings.";
        return;
    }
    if (!willBeSaved(out)) {
        g_object_unref(s);
        return;
    }
    bool shown = g_settings_get_boolean(s, "show-hidden");
    if (g_settings_set_boolean(s, "show-hidden", !shown)) {
        g_settings_sync();
        out->ok =
            kept(g_settings_get_boolean(s, "show-hidden"), !shown, "The hidden-files setting", out);
        out->value = !shown;
    } else {
        out->error = "The hidden-files setting couldn\u2019t be changed.";
    }
    g_object_unref(s);
}

namespace {

int toggle(void (*work)(Outcome*), int* ok, int* value, QuorvantBuffer* error,
           QuorvantBuffer* message) {
    *ok = 0;
    *value = 0;
    return quorvant::layer::guard(message, "The setting couldn\u2019t be changed.", [&] {
        Outcome out;
        work(&out);
        *ok = out.ok;
        *value = out.value;
        if (!out.ok) quorvant::layer::put(error, out.error);
        return QUORVANT_STATUS_OK;
    });
}

int toggleDarkEntry(int* ok, int* value, QuorvantBuffer* error, QuorvantBuffer* message) {
    return toggle(toggleDark, ok, value, error, message);
}

int toggleHiddenEntry(int* ok, int* value, QuorvantBuffer* error, QuorvantBuffer* message) {
    return toggle(toggleHidden, ok, value, error, message);
}

const QuorvantSettingsTable kTable = {
    {QUORVANT_SETTINGS_ABI, sizeof(QuorvantSettingsTable), quorvant::layer::freeBuffer},
    toggleDarkEntry,
    toggleHiddenEntry,
};

}  // namespace

QUORVANT_LAYER_EXPORT const QuorvantTableHeader* quorvant_layer_table() {
    return &kTable.header;
}
