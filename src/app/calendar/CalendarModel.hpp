// The state behind the calendar window: the displayed month, the selected day and its events,
// whether events may be read, and the world clocks, which persist under "worldclock.cities".
// It computes the month grid and turns what the user types ("new york", "pst") into a zone.
#pragma once

#include <QColor>
#include <QObject>
#include <QString>
#include <array>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/calendar/EventStore.hpp"

namespace quorvant {
class Defaults;
}

namespace quorvant::app {

struct CalendarSinks {
    std::shared_ptr<EventStore> store;
    // Runs blocking work away from the GUI thread; a worker thread when empty.
    std::function<void(std::function<void()>)> background;
    std::function<void(const QString&)> toast;
    // Seconds since 1970; the real clock when empty.
    std::function<double()> now;
};

class CalendarModel : public QObject {
    Q_OBJECT
  public:
    static constexpr const char* citiesKey = "worldclock.cities";
    using Week = std::array<std::optional<double>, 7>;

    CalendarModel(Defaults& defaults, CalendarSinks sinks);
    ~CalendarModel() override;

    double month() const { return month_; }
    double selected() const { return selected_; }
    const std::vector<CalendarEvent>& events() const { return events_; }
    bool access() const { return access_; }
    const std::vector<std::string>& cities() const { return cities_; }
    const QString& newCity() const { return newCity_; }
    double now() const { return sinks_.now(); }

    void setMonth(double month);
    void setSelected(double day);
    void setNewCity(const QString& text);
    // Stores the whole list under "worldclock.cities".
    void setCities(std::vector<std::string> cities);
    void removeCity(const std::string& id);

    // The month grid: rows of seven cells, each a day of the displayed month or empty.
    std::vector<Week> weeks() const;
    void shift(int months);
    // The current month and today, then their events.
    void today();
    // Resolves the field's text to a zone and adds it; an unknown text stays in the field.
    void addCity();
    // Refreshes the selected day's events when access is granted.
    void load();
    // Looks at the calendar service again; without one, says so.
    void requestAccess();
    // On showing: takes access when the service answers, leaves it as it was otherwise.
    void checkAccess();

    // The zone a typed text names, or nothing.
    static std::optional<std::string> resolveCity(const QString& text);
    // A world-clock row's name: the identifier's last part with spaces for "_".
    static QString cityName(const std::string& id);
    // The zone's offset from this computer's at `moment`: "+9h", "−5:30", or empty when equal.
    static QString offsetLabel(const std::string& zoneId, double moment);

  signals:
    void changed();

  private:
    void background(std::function<void()> work);

    Defaults& defaults_;
    CalendarSinks sinks_;
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
    double month_ = 0, selected_ = 0;
    std::vector<CalendarEvent> events_;
    bool access_ = false;
    std::vector<std::string> cities_;
    QString newCity_;
};

}  // namespace quorvant::app
