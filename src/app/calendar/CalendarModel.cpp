/*
 * Keeps the calendar window's state and announces changes through one signal, changed, after which
 * a view reads everything again. Calendar queries run on a worker and come back through onMain,
 * where the answer is dropped if the model has died or, for events, if another day is selected.
 * Selecting a day and loading its events are separate steps: load reads the selected day, so
 * setSelected comes first. The city list is written to the defaults on each change made through
 * setCities.
 */
#include "app/calendar/CalendarModel.hpp"

#include <QPointer>
#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <thread>

#include "app/OnMain.hpp"
#include "app/RunThread.hpp"
#include "core/store/Defaults.hpp"
#include "platform/locale/DateFormat.hpp"
#include "platform/locale/MonthCalendar.hpp"
#include "platform/locale/TimeZones.hpp"

namespace quorvant::app {

namespace {

double wallSeconds() {
    using namespace std::chrono;
    return duration<double>(system_clock::now().time_since_epoch()).count();
}

const std::vector<std::string>& defaultCities() {
    static const std::vector<std::string> cities{"America/Los_Angeles", "America/New_York",
                                                 "Europe/London", "Asia/Kolkata", "Asia/Tokyo"};
    return cities;
}

}  // namespace

CalendarModel::CalendarModel(Defaults& defaults, CalendarSinks sinks)
    : defaults_(defaults), sinks_(std::move(sinks)) {
    // Set before the first use just below; now() and today() call it without a test.
    if (!sinks_.now) sinks_.now = wallSeconds;
    const MonthCalendar calendar;
    const double now = sinks_.now();
    month_ = calendar.startOfMonth(now);
    selected_ = calendar.startOfDay(now);
    cities_ = defaultCities();
    // Anything but a list of texts counts as no stored list; an empty list stays empty.
    if (const auto stored = defaults_.value(citiesKey); stored && stored->array()) {
        std::vector<std::string> read;
        // The texts are gathered aside, so one wrong item leaves the default cities in place
        // rather than half a list.
        bool texts = true;
        for (const Json& item : *stored->array()) {
            if (!item.string()) {
                texts = false;
                break;
            }
            read.push_back(*item.string());
        }
        if (texts) cities_ = std::move(read);
    }
}

// Work still running shares this flag and looks at it in its onMain block before touching the
// model.
CalendarModel::~CalendarModel() {
    *alive_ = false;
}

void CalendarModel::background(std::function<void()> work) {
    if (sinks_.background) {
        sinks_.background(std::move(work));
    } else {
        // The stop token is ignored, so work that has begun runs to its end.
        RunThread::background([work = std::move(work)](std::stop_token) { work(); });
    }
}

// The value must be the start of a month, as weeks() counts its days and blanks from it. The
// selected day stays as it is.
void CalendarModel::setMonth(double month) {
    month_ = month;
    emit changed();
}

void CalendarModel::setSelected(double day) {
    selected_ = day;
    emit changed();
}

void CalendarModel::setNewCity(const QString& text) {
    // Ends the loop between field and model: the view writes the text back on changed, and the
    // field may report it again.
    if (text == newCity_) return;
    newCity_ = text;
    emit changed();
}

void CalendarModel::setCities(std::vector<std::string> cities) {
    cities_ = std::move(cities);
    Json::Array list;
    for (const std::string& id : cities_) list.emplace_back(id);
    defaults_.set(citiesKey, Json(std::move(list)));
    emit changed();
}

void CalendarModel::removeCity(const std::string& id) {
    // Works on a copy so that the change is stored and announced by setCities.
    std::vector<std::string> kept = cities_;
    std::erase(kept, id);
    setCities(std::move(kept));
}

std::vector<CalendarModel::Week> CalendarModel::weeks() const {
    const MonthCalendar calendar;
    const int days = calendar.daysInMonth(month_);
    // Empty cells before the first day. With firstWeekday 2 and a month starting on weekday 1, (1
    // - 2 + 7) % 7 gives 6; 30 days then make 36 cells, padded to 42, which is six rows.
    const int blanks = (calendar.weekday(month_) - calendar.firstWeekday() + 7) % 7;
    std::vector<std::optional<double>> cells(static_cast<std::size_t>(blanks));
    // Steps by calendar days, since a day with a clock change is not 86400 seconds long.
    for (int i = 0; i < days; ++i) cells.emplace_back(calendar.addDays(month_, i));
    while (cells.size() % 7 != 0) cells.emplace_back();
    std::vector<Week> rows;
    for (std::size_t i = 0; i < cells.size(); i += 7) {
        Week row;
        std::copy(cells.begin() + static_cast<std::ptrdiff_t>(i),
                  cells.begin() + static_cast<std::ptrdiff_t>(i + 7), row.begin());
        rows.push_back(row);
    }
    return rows;
}

void CalendarModel::shift(int months) {
    setMonth(MonthCalendar().addMonths(month_, months));
}

void CalendarModel::today() {
    const MonthCalendar calendar;
    const double now = sinks_.now();
    // Both values change before the one signal, so a view does not draw the new month with the old
    // selection.
    month_ = calendar.startOfMonth(now);
    selected_ = calendar.startOfDay(now);
    emit changed();
    load();
}

// Compares without regard to case against each whole identifier, then against its end after a
// slash, and takes the first hit. "new york" becomes "new_york" and matches "America/New_York";
// "york" does not, because "_" stands before it. What matches no identifier is tried as an
// abbreviation in capitals, so "pst" is looked up as "PST".
std::optional<std::string> CalendarModel::resolveCity(const QString& text) {
    // Spaces and tabs around it go, not line breaks; inner spaces become "_".
    qsizetype from = 0, to = text.size();
    const auto horizontal = [](QChar c) {
        return c != QLatin1Char('\n') && c != QLatin1Char('\r') && c.isSpace() &&
               c != QChar(0x0B) && c != QChar(0x0C) && c != QChar(0x2028) && c != QChar(0x2029) &&
               c != QChar(0x85);
    };
    while (from < to && horizontal(text[from])) ++from;
    while (to > from && horizontal(text[to - 1])) --to;
    const std::string wanted = text.mid(from, to - from)
                                   .replace(QLatin1Char(' '), QLatin1Char('_'))
                                   .toLower()
                                   .toStdString();
    if (wanted.empty()) return std::nullopt;
    for (const std::string& id : MonthCalendar::zoneIds()) {
        const std::string lower = QString::fromStdString(id).toLower().toStdString();
        if (lower == wanted) return id;
        // The strictly greater size keeps the index of the character before the match from running
        // below zero.
        if (lower.size() > wanted.size() &&
            lower.compare(lower.size() - wanted.size(), wanted.size(), wanted) == 0 &&
            lower[lower.size() - wanted.size() - 1] == '/')
            return id;
    }
    return MonthCalendar::zoneForAbbreviation(
        QString::fromStdString(wanted).toUpper().toStdString());
}

void CalendarModel::addCity() {
    const auto zone = resolveCity(newCity_);
    if (!zone) return;
    // A city already listed is not added twice, but the field is still cleared.
    if (std::find(cities_.begin(), cities_.end(), *zone) == cities_.end()) {
        std::vector<std::string> more = cities_;
        more.push_back(*zone);
        setCities(std::move(more));
    }
    setNewCity(QString());
}

void CalendarModel::load() {
    if (!access_ || !sinks_.store) return;
    const double from = selected_;
    const double to = MonthCalendar().addDays(from, 1);
    // The worker gets its own share of the store and the day's bounds by value, so it reads
    // nothing from the model off the GUI thread.
    auto store = sinks_.store;
    auto alive = alive_;
    background([this, store, alive, from, to] {
        auto found = store->events(from, to);
        // Stable, so events with the same start keep the store's order.
        std::stable_sort(
            found.begin(), found.end(),
            [](const CalendarEvent& a, const CalendarEvent& b) { return a.start < b.start; });
        onMain([this, alive, from, found = std::move(found)]() mutable {
            // A day picked meanwhile has its own query on the way.
            if (!*alive || selected_ != from) return;
            events_ = std::move(found);
            emit changed();
        });
    });
}

void CalendarModel::requestAccess() {
    auto store = sinks_.store;
    auto alive = alive_;
    background([this, store, alive] {
        // A missing store counts as no access. The question is put on the worker because the
        // answer may take time.
        const bool granted = store && store->hasAccess();
        onMain([this, alive, granted] {
            if (!*alive) return;
            access_ = granted;
            emit changed();
            if (!granted && sinks_.toast)
                sinks_.toast(QStringLiteral("Calendar events need Evolution Data Server."));
            // Returns at once when access was refused.
            load();
        });
    });
}

void CalendarModel::checkAccess() {
    auto store = sinks_.store;
    auto alive = alive_;
    background([this, store, alive] {
        const bool granted = store && store->hasAccess();
        onMain([this, alive, granted] {
            // A refusal changes nothing and emits nothing, unlike in requestAccess.
            if (!*alive || !granted) return;
            access_ = true;
            emit changed();
            load();
        });
    });
}

QString CalendarModel::cityName(const std::string& id) {
    // "America/Argentina/Buenos_Aires" gives "Buenos Aires"; an identifier without a slash is used
    // whole.
    const auto slash = id.rfind('/');
    QString name = QString::fromStdString(slash == std::string::npos ? id : id.substr(slash + 1));
    return name.replace(QLatin1Char('_'), QLatin1Char(' '));
}

QString CalendarModel::offsetLabel(const std::string& zoneId, double moment) {
    const int difference = timezones::offsetSeconds(zoneId, moment) -
                           timezones::offsetSeconds(DateFormat::userTimeZoneId(), moment);
    // Differences under a minute count as equal and give an empty label.
    if (difference > -60 && difference < 60) return {};
    const QString sign = difference < 0 ? QStringLiteral("\u2212") : QStringLiteral("+");
    // The sign is already taken, so the rest works on the size alone: -19800 seconds is 330
    // minutes, 5 hours and 30 left, giving "−5:30"; 32400 gives "+9h".
    const int minutes = std::abs(difference) / 60;
    const int hours = minutes / 60;
    const int rest = minutes % 60;
    const QString suffix =
        rest == 0 ? QStringLiteral("h") : QStringLiteral(":%1").arg(rest, 2, 10, QLatin1Char('0'));
    return sign + QString::number(hours) + suffix;
}

}  // namespace quorvant::app
