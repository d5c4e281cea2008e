// The calendar window's content, 340 px wide: the month with its week numbers, the selected
// day's events (scrolling past eight), and the world clocks with the field that adds one.
#pragma once

#include <QWidget>
#include <vector>

#include "app/Scheduler.hpp"
#include "app/calendar/CalendarModel.hpp"

class QGridLayout;
class QVBoxLayout;

namespace quorvant::design {
class Field;
}

namespace quorvant::app {

class InkText;

class CalendarView : public QWidget {
  public:
    static constexpr int kWidth = 340;

    CalendarView(CalendarModel& model, Scheduler scheduler = {}, QWidget* parent = nullptr);

    QString monthTitle() const;
    // The week number shown in each grid row, and the day numbers of its cells ("" for blanks).
    QStringList weekNumbers() const;
    std::vector<QStringList> gridDays() const;
    // What the events part shows: the day's title, then the request button's text, "No events.",
    // or "title · time" per event.
    QStringList eventLines() const;
    // "name|offset|time" per clock row.
    QStringList clockLines() const;
    design::Field* cityField() const { return field_; }
    // Clicks the day cell of that day number, the named header button, or a clock's remove
    // button, as a person would.
    void clickDay(int day);
    void clickHeader(const QString& which);  // "previous", "Today", "next"
    void removeClock(int row);
    void clickAdd();
    void clickRequest();

  protected:
    void paintEvent(QPaintEvent*) override;
    void showEvent(QShowEvent*) override;
    void hideEvent(QHideEvent*) override;

  private:
    void rebuild();
    void rebuildGrid();
    void rebuildEvents();
    void rebuildClocks();
    void tick(int generation);

    CalendarModel& model_;
    Scheduler scheduler_;
    int generation_ = 0;
    InkText* title_ = nullptr;
    QWidget* previous_ = nullptr;
    QWidget* today_ = nullptr;
    QWidget* next_ = nullptr;
    QGridLayout* grid_ = nullptr;
    QWidget* gridHolder_ = nullptr;
    QVBoxLayout* events_ = nullptr;
    QWidget* eventsHolder_ = nullptr;
    QVBoxLayout* clocks_ = nullptr;
    QWidget* clocksHolder_ = nullptr;
    design::Field* field_ = nullptr;
    QWidget* add_ = nullptr;
    QWidget* request_ = nullptr;
    std::vector<QWidget*> dayCells_;
    std::vector<QWidget*> removeButtons_;
};

}  // namespace quorvant::app
