// The user's calendars as the calendar window reads them, behind one interface: Evolution Data
// Server on the desktop, a stand-in in tests.
#pragma once

#include <QColor>
#include <QString>
#include <optional>
#include <string>
#include <vector>

namespace quorvant::app {

struct CalendarEvent {
    std::string id;
    QString title;
    double start = 0, end = 0;  // seconds since 1970
    bool allDay = false;
    std::optional<QColor> color;  // the calendar's colour, when it has one
};

// The user's calendars. Both calls block and run off the GUI thread.
class EventStore {
  public:
    virtual ~EventStore() = default;
    // Whether the calendar service answers, which is full access here.
    virtual bool hasAccess() = 0;
    // Every calendar's events that touch [from, to), recurrences expanded, in the store's order.
    virtual std::vector<CalendarEvent> events(double from, double to) = 0;
};

}  // namespace quorvant::app
