/*
 * Lists the programs registered for https links, starts one with a link, and reads or changes the
 * default handler, all through GIO. Each public function calls glibquiet::silence first and copies
 * what GIO returns into strings of its own. The ids that `installed` lists are what `launch` and
 * `setDefault` look a program up by; those two return nothing on success and a sentence on
 * failure.
 */
#include "platform/browsers/Browsers.hpp"

#include <gio/gdesktopappinfo.h>
#include <gio/gio.h>

#include <memory>

#include "platform/glib/GlibQuiet.hpp"

namespace quorvant::browsers {

namespace {

// Lets a unique_ptr drop its one GObject reference on every way out of a function.
struct Unref {
    void operator()(gpointer object) const {
        if (object) g_object_unref(object);
    }
};
template <class T>
using Owned = std::unique_ptr<T, Unref>;

// GLib getters may return null, which a std::string can't be built from; null becomes empty text.
std::string text(const char* value) {
    return value ? std::string(value) : std::string();
}

// The error's sentence, freeing it.
std::string sentence(GError* error, const char* fallback) {
    // The message belongs to the error, so it is copied before the error is freed.
    std::string out = error && error->message ? error->message : fallback;
    if (error) g_error_free(error);
    return out;
}

std::string iconOf(GAppInfo* info) {
    // The icon is borrowed from `info`, so it isn't released here, unlike the printed string
    // below.
    GIcon* icon = g_app_info_get_icon(info);
    if (!icon) return {};
    // A themed icon with one name prints as that name, a file icon as its path.
    if (G_IS_THEMED_ICON(icon)) {
        const gchar* const* names = g_themed_icon_get_names(G_THEMED_ICON(icon));
        return names && names[0] ? names[0] : std::string();
    }
    gchar* printed = g_icon_to_string(icon);
    std::string out = text(printed);
    g_free(printed);
    return out;
}

}  // namespace

std::vector<Browser> installed(const std::string& except) {
    glibquiet::silence();
    std::vector<Browser> out;
    GList* all = g_app_info_get_all_for_type("x-scheme-handler/https");
    for (GList* item = all; item; item = item->next) {
        auto* info = static_cast<GAppInfo*>(item->data);
        const std::string id = text(g_app_info_get_id(info));
        // An entry without an id couldn't be found again by `launch` or `setDefault`.
        if (id.empty() || id == except) continue;
        bool seen = false;
        for (const Browser& b : out) seen = seen || b.id == id;
        if (seen) continue;
        std::string file;
        if (G_IS_DESKTOP_APP_INFO(info))
            file = text(g_desktop_app_info_get_filename(G_DESKTOP_APP_INFO(info)));
        out.push_back({id, text(g_app_info_get_display_name(info)), iconOf(info), file});
    }
    // The list and a reference to each program in it belong to the caller, so both are released.
    g_list_free_full(all, g_object_unref);
    return out;
}

std::optional<std::string> launch(const std::string& id, const std::string& url) {
    glibquiet::silence();
    Owned<GDesktopAppInfo> info(g_desktop_app_info_new(id.c_str()));
    if (!info) return "No program named " + id + " is installed.";
    // A one-item list on the stack: GList holds non-const pointers, hence the cast, and nothing
    // has to be freed.
    GList uris{const_cast<char*>(url.c_str()), nullptr, nullptr};
    GError* error = nullptr;
    if (!g_app_info_launch_uris(G_APP_INFO(info.get()), &uris, nullptr, &error))
        return sentence(error, "The browser could not be started.");
    return std::nullopt;
}

std::optional<std::string> setDefault(const std::string& id, const std::string& scheme) {
    glibquiet::silence();
    Owned<GDesktopAppInfo> info(g_desktop_app_info_new(id.c_str()));
    if (!info) return "No program named " + id + " is installed.";
    const std::string type = "x-scheme-handler/" + scheme;
    GError* error = nullptr;
    if (!g_app_info_set_as_default_for_type(G_APP_INFO(info.get()), type.c_str(), &error))
        return sentence(error, "The default browser could not be changed.");
    return std::nullopt;
}

std::optional<std::string> defaultFor(const std::string& scheme) {
    glibquiet::silence();
    const std::string type = "x-scheme-handler/" + scheme;
    Owned<GAppInfo> info(g_app_info_get_default_for_type(type.c_str(), FALSE));
    if (!info) return std::nullopt;
    const char* id = g_app_info_get_id(info.get());
    if (!id) return std::nullopt;
    // The id belongs to `info`, which is released on return, so the caller gets a copy.
    return std::string(id);
}

}  // namespace quorvant::browsers
