// The calendar window: made when it shows, sized to its content each time it shows, hung under
// the tray icon when the tray says where that is, else centred. The model, with the month and
// day shown, outlives the window, which its owner may free once it closed.
#pragma once

#include <QRect>
#include <QWidget>
#include <functional>
#include <memory>

#include "app/Scheduler.hpp"
#include "app/calendar/CalendarModel.hpp"

namespace quorvant::app {

class CalendarView;

struct CalendarWindowSinks {
    CalendarSinks model;
    // The tray icon's frame on screen; empty when the tray does not tell.
    std::function<QRect()> trayGeometry;
    Scheduler scheduler;
};

// Where the window goes: its top-left 160 px left of the tray icon and 8 px below it, kept
// within the usable area; centred there without a tray frame.
QRect calendarFrame(const QRect& available, const QRect& tray, const QSize& size);

class CalendarWindow {
  public:
    CalendarWindow(Defaults& defaults, CalendarWindowSinks sinks);
    ~CalendarWindow();

    CalendarModel& model() { return *model_; }
    QWidget* window() const { return window_.get(); }
    CalendarView* view() const { return view_; }
    void show();

    // Called when the person closed the window.
    std::function<void()> onClosed;

  private:
    CalendarWindowSinks sinks_;
    std::unique_ptr<CalendarModel> model_;
    std::unique_ptr<QWidget> window_;
    CalendarView* view_ = nullptr;
};

}  // namespace quorvant::app
