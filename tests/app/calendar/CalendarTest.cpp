// The calendar with its real widgets, offscreen, with the zone, locale and "now" fixed: the month
// grid and week numbers, offsets, adding and removing world clocks and keeping them, events from
// a stand-in store; screenshots of the window in both appearances.
#include <gtest/gtest.h>

#include <QApplication>
#include <QDir>
#include <QLineEdit>
#include <QPointer>
#include <QTest>
#include <thread>

#include "AppTestSupport.hpp"
#include "ManualClock.hpp"
#include "TestSupport.hpp"
#include "app/AppDelegate.hpp"
#include "app/calendar/CalendarView.hpp"
#include "app/calendar/CalendarWindow.hpp"
#include "app/design/Controls.hpp"
#include "app/windows/BuiltInWindows.hpp"
#include "app/windows/WindowModules.hpp"
#include "base/ModuleNames.hpp"
#include "core/bridge/AppBridge.hpp"
#include "core/store/Defaults.hpp"

using namespace quorvant;
using namespace quorvant::app;
using quorvant::testing::ensureApp;
using quorvant::testing::ScopedEnv;
using quorvant::testing::ScratchDir;

namespace {

// Exercises the calendar model and its widgets against a fixed moment, a scratch settings file and
// an in-memory event store. Most tests build a Fixture, hand its sinks to a CalendarModel, put a
// CalendarView on top, then drive the view by clicks and keys and compare the text it shows.
// Background work runs inline, so results can be checked straight after the call without turning
// the event loop. The window test goes through AppDelegate instead, and there closing and opening
// do need the event loop to run before the result is checked.
constexpr double kFeb10 = 1770735600;  // 2026-02-10 15:00 UTC, a Tuesday
constexpr double kAug12 = 1786546800;  // 2026-08-12 15:00 UTC
// A summer moment, when London and both American zones used below are on daylight time, so the
// offsets differ from the February ones.
constexpr double kJul1 = 1782907200;   // 2026-07-01 12:00 UTC

// Stands in for the desktop's calendar service. The fixture shares ownership with the model, so a
// test can change access or contents while the model is in use.
struct FakeStore : EventStore {
    bool granted = true;
    std::vector<CalendarEvent> stored;
    // Counts calls to events(), which lets a test prove that nothing was asked before access was
    // given.
    int queries = 0;
    bool hasAccess() override { return granted; }
    std::vector<CalendarEvent> events(double from, double to) override {
        ++queries;
        std::vector<CalendarEvent> out;
        // Overlap with both ends exclusive: an event ending exactly at `from` or starting exactly
        // at `to` is left out. An all-day event on the 10th ends at midnight, so a query starting
        // at 00:00 on the 11th doesn't return it.
        for (const auto& e : stored)
            if (e.start < to && e.end > from) out.push_back(e);
        return out;
    }
};

// Must outlive the models built from it, since the sinks capture `this`. `dir` has to stay
// declared before `defaults`, whose path is made from it during initialisation.
struct Fixture {
    ScratchDir dir;
    Defaults defaults{dir / "defaults.json"};
    std::shared_ptr<FakeStore> store = std::make_shared<FakeStore>();
    QStringList toasts;
    double now = kFeb10;

    // The background sink calls the work at once on the calling thread, which makes loading
    // synchronous. The clock sink reads `now` at each call, so a test that changes f.now later
    // moves the model's time as well.
    CalendarSinks sinks() {
        return {.store = store,
                .background = [](std::function<void()> work) { work(); },
                .toast = [this](const QString& m) { toasts << m; },
                .now = [this] { return now; }};
    }
};

// Length is given in hours and stored as an end time in seconds: 0.5 hours ends 1800 seconds after
// the start.
CalendarEvent event(const std::string& id, const char* title, double start, double hours,
                    bool allDay = false) {
    return {id, QString::fromUtf8(title), start, start + hours * 3600, allDay, std::nullopt};
}

}  // namespace

TEST(CalendarTest, MonthGridsAndWeekNumbers) {
    ensureApp();
    // Rows are compared as their seven cells joined by single spaces, with blank cells as empty
    // strings. Six blanks before the 1st therefore read as six spaces and "1", and "30 31"
    // followed by five blanks ends in five spaces.
    struct Case {
        const char* locale;
        double now;
        QStringList weeks;
        QString firstRow, lastRow;
        QString header;
    } cases[] = {
        // February 2026 starts on a Sunday: four full rows.
        {"C.UTF-8",
         kFeb10,
         {"6", "7", "8", "9"},
         "1 2 3 4 5 6 7",
         "22 23 24 25 26 27 28",
         "W S M T W T F S"},
        // A 31-day month starting on the last weekday: six rows, the first with six blanks.
        {"C.UTF-8",
         kAug12,
         {"31", "32", "33", "34", "35", "36"},
         "      1",
         "30 31     ",
         "W S M T W T F S"},
        // Monday first: February's Sunday the 1st sits after six blanks (ISO week 5).
        {"en_GB.UTF-8",
         kFeb10,
         {"5", "6", "7", "8", "9"},
         "      1",
         "23 24 25 26 27 28 ",
         "W M T W T F S S"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.locale);
        // Set before the model and view are built, and put back at the end of each round, so the
        // next case starts from the original environment.
        ScopedEnv locale("LC_ALL", c.locale);
        Fixture f;
        f.now = c.now;
        CalendarModel model(f.defaults, f.sinks());
        CalendarView view(model);
        for (const auto& row : model.weeks()) EXPECT_EQ(row.size(), 7u);
        EXPECT_EQ(view.weekNumbers(), c.weeks);
        const auto days = view.gridDays();
        // Stops the test on a mismatch, because front() and back() below need at least one row.
        ASSERT_EQ(static_cast<int>(days.size()), c.weeks.size());
        EXPECT_EQ(days.front().join(QLatin1Char(' ')), c.firstRow);
        EXPECT_EQ(days.back().join(QLatin1Char(' ')), c.lastRow);
    }
    ScopedEnv locale("LC_ALL", "C.UTF-8");
    Fixture f;
    CalendarModel model(f.defaults, f.sinks());
    CalendarView view(model);
    EXPECT_EQ(view.monthTitle(), QStringLiteral("February 2026"));
    // Shifting from December reaches January of the next year; the selection stays.
    const double selected = model.selected();
    // Ten steps from February land on December (2 + 10 = 12), so the next click is the one that
    // crosses the year.
    for (int i = 0; i < 10; ++i) view.clickHeader(QStringLiteral("next"));
    EXPECT_EQ(view.monthTitle(), QStringLiteral("December 2026"));
    view.clickHeader(QStringLiteral("next"));
    EXPECT_EQ(view.monthTitle(), QStringLiteral("January 2027"));
    EXPECT_EQ(model.selected(), selected);
    view.clickHeader(QStringLiteral("Today"));
    EXPECT_EQ(view.monthTitle(), QStringLiteral("February 2026"));
}

TEST(CalendarTest, OffsetsAgainstThisComputersZone) {
    // The label is the other zone's offset minus the computer's at the given moment. UTC seen from
    // Kolkata is 0 − 5:30, Dhaka from Kolkata is 6:00 − 5:30 = +0:30, and Los Angeles from New
    // York in July is −7 − (−4) = −3. Equal offsets give an empty label, as London has from UTC in
    // winter but not in July. The minus is the typographic sign U+2212, not a hyphen.
    struct Case {
        const char* computer;
        const char* zone;
        double at;
        QString label;
    } cases[] = {
        {"UTC", "Asia/Tokyo", kFeb10, QStringLiteral("+9h")},
        {"Asia/Kolkata", "UTC", kFeb10, QStringLiteral("\u22125:30")},
        {"Asia/Kolkata", "Asia/Dhaka", kFeb10, QStringLiteral("+0:30")},
        {"UTC", "Europe/London", kFeb10, QString()},
        {"UTC", "Europe/London", kJul1, QStringLiteral("+1h")},
        {"America/New_York", "America/Los_Angeles", kJul1, QStringLiteral("\u22123h")},
    };
    for (const auto& c : cases) {
        ScopedEnv tz("TZ", c.computer);
        EXPECT_EQ(CalendarModel::offsetLabel(c.zone, c.at), c.label) << c.computer << " " << c.zone;
    }
    struct Name {
        const char* id;
        const char* name;
    } names[] = {{"America/Los_Angeles", "Los Angeles"},
                 {"America/Argentina/Buenos_Aires", "Buenos Aires"},
                 {"GMT", "GMT"}};
    // The name is what follows the last slash, with underscores as spaces; an identifier without a
    // slash is its own name.
    for (const auto& n : names) EXPECT_EQ(CalendarModel::cityName(n.id), QString::fromUtf8(n.name));
}

TEST(CalendarTest, AddingAndRemovingWorldClocks) {
    ensureApp();
    ScopedEnv locale("LC_ALL", "C.UTF-8");
    Fixture f;
    {
        CalendarModel model(f.defaults, f.sinks());
        // With nothing stored yet, the model starts from these five cities.
        EXPECT_EQ(model.cities(),
                  (std::vector<std::string>{"America/Los_Angeles", "America/New_York",
                                            "Europe/London", "Asia/Kolkata", "Asia/Tokyo"}));
        model.setCities({});
        // The cases build on each other: each starts from the list the one before left, so their
        // order matters. An accepted or duplicate entry empties the field, while a rejected one
        // keeps what was typed, even if it is only spaces.
        struct Case {
            const char* typed;
            std::vector<std::string> after;
            const char* fieldAfter;
        } cases[] = {
            {"  new york\t", {"America/New_York"}, ""},
            {"paris", {"America/New_York", "Europe/Paris"}, ""},
            // A duplicate only empties the field.
            {"Europe/PARIS", {"America/New_York", "Europe/Paris"}, ""},
            {"pst", {"America/New_York", "Europe/Paris", "America/Los_Angeles"}, ""},
            // Neither a zone, nor a city of one, nor an abbreviation: nothing changes.
            {"atlantis", {"America/New_York", "Europe/Paris", "America/Los_Angeles"}, "atlantis"},
            {"   ", {"America/New_York", "Europe/Paris", "America/Los_Angeles"}, "   "},
        };
        CalendarView view(model);
        for (const auto& c : cases) {
            SCOPED_TRACE(c.typed);
            // A rejected entry stays in the field, so it has to be cleared before the next one is
            // typed.
            view.cityField()->line()->clear();
            QTest::keyClicks(view.cityField()->line(), QString::fromUtf8(c.typed));
            // Return in the field and "Add" behave the same.
            if (std::string(c.typed) == "paris") {
                view.clickAdd();
            } else {
                QTest::keyClick(view.cityField()->line(), Qt::Key_Return);
            }
            EXPECT_EQ(model.cities(), c.after);
            EXPECT_EQ(view.cityField()->text(), QString::fromUtf8(c.fieldAfter));
        }
        EXPECT_EQ(view.clockLines().size(), 3);
        // Only the start is compared, name and offset; the clock time after the second bar is left
        // open.
        EXPECT_TRUE(view.clockLines()[0].startsWith(QStringLiteral("New York|\u22125h|")))
            << view.clockLines()[0].toStdString();
        // Index 1 is Paris, so the two cities around it must keep their order.
        view.removeClock(1);
        EXPECT_EQ(model.cities(),
                  (std::vector<std::string>{"America/New_York", "America/Los_Angeles"}));
    }
    {
        // A restart reads the list as it was left.
        Defaults again(f.dir / "defaults.json");
        CalendarModel model(again, f.sinks());
        EXPECT_EQ(model.cities(),
                  (std::vector<std::string>{"America/New_York", "America/Los_Angeles"}));
        model.setCities({});
        // An identifier this computer does not know stays listed but shows no row.
        model.setCities({"Mars/Olympus_Mons", "Asia/Tokyo"});
        CalendarView view(model);
        EXPECT_EQ(view.clockLines().size(), 1);
        // Leaves an empty list in the file for the next block, which checks that a cleared list is
        // not mistaken for one never stored.
        model.setCities({});
    }
    {
        Defaults again(f.dir / "defaults.json");
        CalendarModel model(again, f.sinks());
        // An empty stored list stays empty. The five default cities return only in the case below,
        // where the stored value has the wrong type.
        EXPECT_TRUE(model.cities().empty());
        // Something other than a list of texts counts as nothing stored.
        again.set(CalendarModel::citiesKey, Json("Asia/Tokyo"));
        // A new model is built because the one above had already read its list before the value
        // was replaced.
        CalendarModel fallback(again, f.sinks());
        EXPECT_EQ(fallback.cities().size(), 5u);
    }
}

TEST(CalendarTest, EventsOfTheSelectedDay) {
    ensureApp();
    ScopedEnv locale("LC_ALL", "C.UTF-8");
    Fixture f;
    // Midnight of the fixture's day, 15 hours (54000 seconds) before kFeb10; event times below are
    // offsets from it.
    const double day = 1770681600;  // 2026-02-10 00:00 UTC
    // Deliberately out of order, with two events at 9:00 to show how ties are kept. "Tomorrow"
    // starts 30 hours in, at 06:00 on the 11th, and must not be listed.
    f.store->stored = {
        event("late", "Review", day + 16 * 3600, 1), event("a", "Standup", day + 9 * 3600, 0.5),
        event("b", "Dentist", day + 9 * 3600, 1), event("all", "Holiday", day, 24, true),
        event("next", "Tomorrow", day + 30 * 3600, 1)};
    CalendarModel model(f.defaults, f.sinks());
    // Without access only the button shows, whatever is stored, and nothing is asked.
    CalendarView view(model);
    // The store would grant access here, but the model hasn't asked for it yet, so loading must
    // not reach the store.
    model.load();
    EXPECT_EQ(f.store->queries, 0);
    EXPECT_EQ(view.eventLines(),
              (QStringList{"Tuesday, February 10", "Show events from Calendar"}));

    // The request and the load it leads to both finish inside this call, because the background
    // sink runs work inline.
    view.clickRequest();
    EXPECT_TRUE(model.access());
    EXPECT_TRUE(f.toasts.isEmpty());
    // By start; equal starts keep the store's order.
    EXPECT_EQ(view.eventLines(), (QStringList{"Tuesday, February 10", "Holiday \u00B7 All day",
                                              "Standup \u00B7 9:00\u202FAM \u2013 9:30\u202FAM",
                                              "Dentist \u00B7 9:00\u202FAM \u2013 10:00\u202FAM",
                                              "Review \u00B7 4:00\u202FPM \u2013 5:00\u202FPM"}));
    view.clickDay(12);
    EXPECT_EQ(view.eventLines(), (QStringList{"Thursday, February 12", "No events."}));

    // No calendar service: the button asks again and says why.
    f.store->granted = false;
    // Access already held is given up when a new request fails, and the view returns to the
    // button.
    model.requestAccess();
    EXPECT_FALSE(model.access());
    EXPECT_EQ(f.toasts, QStringList{QStringLiteral("Calendar events need Evolution Data Server.")});
    EXPECT_EQ(view.eventLines().last(), QStringLiteral("Show events from Calendar"));
}

TEST(CalendarTest, WindowOpensFromTheTrayOnceAndLooksRight) {
    ensureApp();
    ScopedEnv locale("LC_ALL", "C.UTF-8");
    ScratchDir dir;
    ScopedEnv config("XDG_CONFIG_HOME", (dir / "config").string());
    // Registers the calendar's window table under its module name before the delegate launches, so
    // that the delegate can find the window.
    WindowModules::shared().provide(kAppCalendarModule, quorvant_window_table_calendar());
    AppDelegate delegate;
    delegate.launch();
    EXPECT_EQ(delegate.window(kAppCalendarModule, "calendar"), nullptr);
    EXPECT_TRUE(delegate.perform("openCalendar"));
    // Looked up afresh each time, because closing destroys the window object and a kept pointer
    // would dangle. The result is null while no calendar exists.
    const auto calendar = [&] {
        return static_cast<CalendarWindow*>(delegate.window(kAppCalendarModule, "calendar"));
    };
    ASSERT_NE(calendar(), nullptr);
    // A QPointer turns null when the widget is deleted, which is how the waits below notice that
    // the window was really freed.
    QPointer<QWidget> first = calendar()->window();
    ASSERT_TRUE(first);
    EXPECT_TRUE(first->isVisible());
    EXPECT_EQ(first->width(), CalendarView::kWidth);
    // Shown again before the close has settled: the same window.
    first->close();
    delegate.handleArguments({QStringLiteral("--calendar")});
    EXPECT_EQ(calendar()->window(), first.data());
    // Lets work queued by the close run; the reopened window must survive it.
    QCoreApplication::processEvents();
    ASSERT_TRUE(first);
    EXPECT_TRUE(first->isVisible());
    // Closed, the window is freed with its model; the program keeps the month for the next one.
    calendar()->model().shift(1);
    const QString month = calendar()->view()->monthTitle();
    first->close();
    EXPECT_TRUE(QTest::qWaitFor([&] { return first.isNull(); }, 2000));
    for (QWidget* w : QApplication::topLevelWidgets())
        EXPECT_NE(w->windowTitle(), QStringLiteral("Calendar and world clock"));
    EXPECT_EQ(calendar(), nullptr);
    delegate.handleArguments({QStringLiteral("--calendar")});
    ASSERT_NE(calendar(), nullptr);
    QPointer<QWidget> second = calendar()->window();
    ASSERT_TRUE(second);
    EXPECT_TRUE(second->isVisible());
    EXPECT_EQ(calendar()->view()->monthTitle(), month);
    second->close();
    EXPECT_TRUE(QTest::qWaitFor([&] { return second.isNull(); }, 2000));
    // The catalogue's tool asks from its worker thread; the window opens on the GUI thread.
    bool opened = false;
    std::thread worker(
        [&opened] { opened = AppBridge::open()(AppBridge::Window::calendar, "", {}); });
    // Joining first makes reading `opened` free of a race. The GUI thread is blocked here, so the
    // call must return without waiting for it; the window itself appears once the wait below runs
    // the event loop.
    worker.join();
    EXPECT_TRUE(opened);
    EXPECT_TRUE(QTest::qWaitFor(
        [&] { return calendar() && calendar()->window() && calendar()->window()->isVisible(); },
        2000));
    calendar()->window()->close();

    // Under the tray icon when its frame is known, else centred.
    EXPECT_EQ(calendarFrame(QRect(0, 30, 1440, 870), QRect(800, 4, 22, 22), QSize(340, 600)),
              QRect(640, 34, 340, 600));
    // Near the right edge it stays on the screen.
    EXPECT_EQ(calendarFrame(QRect(0, 30, 1440, 870), QRect(1300, 4, 22, 22), QSize(340, 600)),
              QRect(1100, 34, 340, 600));
    EXPECT_EQ(calendarFrame(QRect(0, 0, 1440, 900), QRect(), QSize(340, 600)),
              QRect(550, 150, 340, 600));
    // A tray at the bottom: above it, within the screen.
    EXPECT_EQ(calendarFrame(QRect(0, 0, 1440, 870), QRect(1300, 874, 22, 22), QSize(340, 600)),
              QRect(1100, 266, 340, 600));

    // The screenshots use a view of their own with fixed data, so they don't depend on what the
    // window above did.
    Fixture f;
    f.store->stored = {event("a", "Design review", 1770681600 + 10 * 3600, 1),
                       event("b", "Team lunch", 1770681600 + 12.5 * 3600, 1),
                       event("c", "Quarterly planning", 1770681600, 24, true)};
    f.store->stored[1].color = QColor(QStringLiteral("#2a9d8f"));
    CalendarModel model(f.defaults, f.sinks());
    model.setCities(
        {"America/Los_Angeles", "America/New_York", "Europe/London", "Asia/Kolkata", "Asia/Tokyo"});
    model.requestAccess();
    CalendarView view(model);
    // The view is never shown, so no layout from a window sizes it; it takes its preferred size
    // before being drawn.
    view.resize(view.sizeHint());
    // Saving an image does not create missing folders.
    QDir().mkpath(QStringLiteral(QUORVANT_SCREENS_DIR));
    EXPECT_TRUE(view.grab().save(QStringLiteral(QUORVANT_SCREENS_DIR "/calendar-light.png")));
    design::Palette::force(&view, design::Appearance::dark);
    EXPECT_TRUE(view.grab().save(QStringLiteral(QUORVANT_SCREENS_DIR "/calendar-dark.png")));
}

TEST(CalendarTest, ClocksRedrawEveryThirtySecondsWhileShown) {
    ensureApp();
    ScopedEnv locale("LC_ALL", "C.UTF-8");
    Fixture f;
    CalendarModel model(f.defaults, f.sinks());
    model.setCities({"Asia/Tokyo"});
    quorvant::testing::ManualClock clock;
    // The manual scheduler keeps the view's timers in a list that runs only on fire(), so no real
    // 30 seconds pass.
    CalendarView view(model, clock.scheduler());
    view.show();
    // Stops the test if nothing was scheduled, since the next line reads the first entry. Its
    // first member is the delay in milliseconds.
    ASSERT_EQ(clock.pending.size(), 1u);
    EXPECT_EQ(clock.pending[0].first, 30000);
    // 15:00 UTC is midnight in Tokyo, nine hours ahead; the 90 minutes added below make it 1:30.
    EXPECT_EQ(view.clockLines(), QStringList{QStringLiteral("Tokyo|+9h|12:00\u202FAM")});
    f.now += 90 * 60;
    clock.fire();
    EXPECT_EQ(view.clockLines(), QStringList{QStringLiteral("Tokyo|+9h|1:30\u202FAM")});
    // Hidden, it stops.
    view.hide();
    clock.fire();
    // Firing after the hide must not schedule another round, or a hidden view would go on waking
    // the program.
    EXPECT_TRUE(clock.pending.empty());
}
