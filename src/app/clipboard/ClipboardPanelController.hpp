// The clipboard panel: a frameless panel near the top of the screen under the pointer that lists
// the history, takes the search and the panel's keys, and puts a picked entry back on the
// clipboard, pasting it into the program that was in front when asked to.
#pragma once

#include <QObject>
#include <QRect>
#include <QWidget>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>

#include "app/Scheduler.hpp"
#include "app/SearchPanel.hpp"
#include "app/clipboard/ClipboardModel.hpp"
#include "app/clipboard/ClipboardMonitor.hpp"

class QKeyEvent;

namespace quorvant::app {

class ClipboardView;

struct ClipboardPanelSinks {
    std::shared_ptr<Pasteboard> board;
    ClipboardStore* store = nullptr;
    // The name of the program in front, for the monitor.
    std::function<std::optional<std::string>()> frontApp;
    // The window in front before the panel shows, and bringing it back.
    std::function<std::optional<std::uint32_t>()> frontWindow;
    std::function<void(std::uint32_t)> activate;
    // Whether a paste can be typed into another program (an X11 session with XTEST).
    std::function<bool()> canPaste;
    // Types Ctrl+V into the program in front.
    std::function<void()> postPaste;
    // The 0.12 s wait before the paste and the monitor's poll; the real clock when empty.
    Scheduler scheduler;
};

// The panel's frame on a screen whose usable area is `available`: 560 × 420, centred, its top a
// 4.5th of the usable height below the usable top.
QRect clipboardFrame(const QRect& available);

class ClipboardPanelController : public SearchPanelController {
  public:
    explicit ClipboardPanelController(ClipboardPanelSinks sinks);
    ~ClipboardPanelController() override;

    ClipboardModel& model() { return *model_; }
    ClipboardMonitor& monitor() { return *monitor_; }
    ClipboardView* view() const { return view_; }

    void show() override;
    bool handleKey(QKeyEvent* key) override;

  private:
    void position();
    void pick(const ClipboardStore::Entry& entry, bool paste);

    ClipboardPanelSinks sinks_;
    std::unique_ptr<ClipboardModel> model_;
    std::unique_ptr<ClipboardMonitor> monitor_;
    ClipboardView* view_ = nullptr;
    std::optional<std::uint32_t> previousApp_;
};

}  // namespace quorvant::app
