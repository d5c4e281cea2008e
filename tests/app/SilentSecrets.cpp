// A secret service that never answers: it owns org.freedesktop.secrets on the session bus, as a
// keyring waiting on its unlock prompt does, and drops every call made to it without a reply.
// Each call's member name is appended to the file named by the first argument, so a test can
// tell whether the keyring was touched at all; the file appears once the name is owned.
#include <gio/gio.h>

#include <atomic>
#include <cstdio>

namespace {

// Set once the name is owned; read on GDBus's worker thread.
std::atomic<FILE*> calls = nullptr;

GDBusMessage* dropCalls(GDBusConnection*, GDBusMessage* message, gboolean incoming, gpointer) {
    if (!incoming || !calls ||
        g_dbus_message_get_message_type(message) != G_DBUS_MESSAGE_TYPE_METHOD_CALL)
        return message;
    const char* member = g_dbus_message_get_member(message);
    std::fprintf(calls, "%s\n", member ? member : "?");
    std::fflush(calls);
    g_object_unref(message);
    return nullptr;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) return 2;
    GError* error = nullptr;
    GDBusConnection* bus = g_bus_get_sync(G_BUS_TYPE_SESSION, nullptr, &error);
    if (!bus) return 1;
    g_dbus_connection_add_filter(bus, dropCalls, nullptr, nullptr);
    GVariant* owned = g_dbus_connection_call_sync(
        bus, "org.freedesktop.DBus", "/org/freedesktop/DBus", "org.freedesktop.DBus", "RequestName",
        g_variant_new("(su)", "org.freedesktop.secrets", 4u), G_VARIANT_TYPE("(u)"),
        G_DBUS_CALL_FLAGS_NONE, -1, nullptr, &error);
    if (!owned) return 1;
    guint32 reply = 0;
    g_variant_get(owned, "(u)", &reply);
    g_variant_unref(owned);
    if (reply != 1) return 1;
    FILE* log = std::fopen(argv[1], "a");
    if (!log) return 2;
    calls = log;
    GMainLoop* loop = g_main_loop_new(nullptr, FALSE);
    g_main_loop_run(loop);
    return 0;
}
