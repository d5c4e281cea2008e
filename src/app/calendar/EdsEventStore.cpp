/*
 * Reads events through libecal's blocking calls. Each query opens its own registry connection,
 * visits the enabled calendar sources in turn and lets takeInstance() append every generated
 * occurrence to one shared result. Nothing is kept between calls, and a source that can't be
 * opened is skipped, so a partial result looks the same as a complete one.
 */
#include "app/calendar/EdsEventStore.hpp"

#include <libecal/libecal.h>
#include <libedataserver/libedataserver.h>

namespace quorvant::app {

namespace {

// What takeInstance() needs through its untyped data pointer: one per source, all pointing at the
// same output vector.
struct Collect {
    std::vector<CalendarEvent>* out;
    std::optional<QColor> color;
    ICalTimezone* local;
    std::string source;
};

gboolean takeInstance(ICalComponent* component, ICalTime* start, ICalTime* end, gpointer data,
                      GCancellable*, GError**) {
    auto* collect = static_cast<Collect*>(data);
    CalendarEvent event;
    const char* uid = i_cal_component_get_uid(component);
    const char* summary = i_cal_component_get_summary(component);
    event.title = QString::fromUtf8(summary ? summary : "");
    event.allDay = i_cal_time_is_date(start);
    // Dates and floating times are the user's own; others carry their zone.
    const auto seconds = [collect](ICalTime* t) {
        // A null zone marks a date or floating time, which is then read in the client's default
        // zone: an all-day event in a UTC+1 zone starts at 23:00 UTC the day before.
        ICalTimezone* zone = i_cal_time_get_timezone(t);
        return static_cast<double>(i_cal_time_as_timet_with_zone(t, zone ? zone : collect->local));
    };
    event.start = seconds(start);
    // An occurrence without an end gets zero length.
    event.end = end ? seconds(end) : event.start;
    event.id = collect->source + "/" + (uid ? uid : "") + "@" + std::to_string(event.start);
    event.color = collect->color;
    collect->out->push_back(std::move(event));
    // TRUE asks for the next occurrence; FALSE would end this source's run.
    return TRUE;
}

class EdsEventStore : public EventStore {
  public:
    // Reaching the registry is enough for a yes; no calendar is opened here.
    bool hasAccess() override {
        GError* error = nullptr;
        ESourceRegistry* registry = e_source_registry_new_sync(nullptr, &error);
        g_clear_error(&error);
        if (!registry) return false;
        g_object_unref(registry);
        return true;
    }

    std::vector<CalendarEvent> events(double from, double to) override {
        std::vector<CalendarEvent> out;
        GError* error = nullptr;
        ESourceRegistry* registry = e_source_registry_new_sync(nullptr, &error);
        g_clear_error(&error);
        if (!registry) return out;
        GList* sources = e_source_registry_list_enabled(registry, E_SOURCE_EXTENSION_CALENDAR);
        for (GList* item = sources; item; item = item->next) {
            auto* source = E_SOURCE(item->data);
            EClient* client = e_cal_client_connect_sync(source, E_CAL_CLIENT_SOURCE_TYPE_EVENTS, 5,
                                                        nullptr, &error);
            // Resets error to null, as GLib expects before the pointer is passed to the next
            // connect.
            g_clear_error(&error);
            if (!client) continue;
            Collect collect{&out, std::nullopt, nullptr, e_source_get_uid(source)};
            auto* selectable =
                E_SOURCE_SELECTABLE(e_source_get_extension(source, E_SOURCE_EXTENSION_CALENDAR));
            if (const gchar* color = e_source_selectable_get_color(selectable)) {
                const QColor parsed(QString::fromUtf8(color));
                // A colour Qt can't parse leaves the event without one.
                if (parsed.isValid()) collect.color = parsed;
            }
            // Must be set before the instances are generated, because the callback reads it. The
            // zone belongs to the client, which is therefore released only after the run.
            collect.local = e_cal_client_get_default_timezone(E_CAL_CLIENT(client));
            // The call returns after the last callback, so passing the address of a local is fine.
            e_cal_client_generate_instances_sync(E_CAL_CLIENT(client), static_cast<time_t>(from),
                                                 static_cast<time_t>(to), nullptr, takeInstance,
                                                 &collect);
            g_object_unref(client);
        }
        // The list holds a reference to each source, so both the links and the references are
        // released.
        g_list_free_full(sources, g_object_unref);
        g_object_unref(registry);
        return out;
    }
};

}  // namespace

std::shared_ptr<EventStore> evolutionEventStore() {
    return std::make_shared<EdsEventStore>();
}

}  // namespace quorvant::app
