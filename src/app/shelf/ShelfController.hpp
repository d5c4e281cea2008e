// Owns the drag shelf: its one model, the floating panel that shows it (never taking the
// keyboard), and the watch that opens it beside the pointer when the user shakes files while
// dragging them in another program.
#pragma once

#include <QObject>
#include <QPoint>
#include <QRect>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include "app/shelf/ShelfModel.hpp"

namespace quorvant::app {

class KeyablePanel;
class ShelfView;

// The drag in progress as the window system shares it.
class DragBoard {
  public:
    virtual ~DragBoard() = default;
    // Grows by one each time a program starts a new drag.
    virtual long changeCount() = 0;
    // Whether the drag carries file URLs; a drag from our own windows never counts.
    virtual bool holdsFiles() = 0;
};

struct ShelfSinks {
    // The drag pasteboard; none where the window system shares no drag.
    std::shared_ptr<DragBoard> board;
    // Starts reporting the pointer's x (screen pixels) on every move with the left button held,
    // on the GUI thread, until the returned handle is dropped; a null handle when it cannot.
    std::function<std::shared_ptr<void>(std::function<void(double x, double y)>)> watchDrags;
    // Seconds, for the shake's 0.6 s window; the real clock when empty.
    std::function<double()> now;
};

// The panel's frame in a screen's usable area (y grows downwards): 220 × 300, 24 px right of
// the pointer and centred on it, never closer than 16 px to the right or bottom edge; without
// a point, 16 px from the right edge and centred vertically.
QRect shelfFrame(const QRect& visible, std::optional<QPoint> near);

class ShelfController : public QObject {
  public:
    explicit ShelfController(ShelfSinks sinks);
    ~ShelfController() override;

    ShelfModel& model() { return model_; }
    KeyablePanel* panel() const { return panel_; }
    ShelfView* view() const { return view_; }
    bool isShown() const;

    // Shows the panel near `point`, or at the right edge; a shown panel stays where it is.
    void show(std::optional<QPoint> near = std::nullopt);
    void close();
    // Installs the drag watch when on and none is installed; removes it when off.
    void enableAutoShow(bool on);
    bool watching() const { return dragMonitor_ != nullptr; }

    // One move of a drag, the pointer at (x, y): counts the shake's reversals and opens the
    // shelf beside the pointer on the fourth within 0.6 s.
    void dragged(double x, double y);

  private:
    struct Shake {
        double lastX = 0;
        int lastDirection = 0;
        std::vector<double> reversals;
    };

    void makePanel();

    ShelfSinks sinks_;
    ShelfModel model_;
    KeyablePanel* panel_ = nullptr;
    ShelfView* view_ = nullptr;
    std::shared_ptr<void> dragMonitor_;
    std::shared_ptr<Shake> shake_;
    long lastDragCount_ = 0;
};

}  // namespace quorvant::app
