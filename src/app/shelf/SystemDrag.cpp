/*
 * Turns X11's drag state and pointer events into what the shelf needs: a board that tells whether
 * a drag from another program holds files, and a callback for moves with the left button held. The
 * board only wraps a drag selection; the watcher rescales a listener's events and passes them to
 * the GUI thread.
 */
#include "app/shelf/SystemDrag.hpp"

#include <xcb/xcb.h>

#include <QGuiApplication>
#include <algorithm>

#include "app/OnMain.hpp"
#include "platform/input/DragSelection.hpp"
#include "platform/input/Input.hpp"

namespace quorvant::app {

namespace {

class X11DragBoard : public DragBoard {
  public:
    explicit X11DragBoard(std::unique_ptr<input::DragSelection> selection)
        : selection_(std::move(selection)) {}

    long changeCount() override { return selection_->changeCount(); }

    bool holdsFiles() override {
        const std::uint32_t owner = selection_->owner();
        if (!owner || ours(owner)) return false;
        const auto types = selection_->types();
        return std::find(types.begin(), types.end(), "text/uri-list") != types.end();
    }

  private:
    // Windows made by this program's own X connection carry its resource id base.
    static bool ours(std::uint32_t window) {
        auto* x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>();
        if (!x11 || !x11->connection()) return false;
        const xcb_setup_t* setup = xcb_get_setup(x11->connection());
        // The bits outside resource_id_mask name the client: with mask 0x1fffff and base
        // 0x4a00000, window 0x4a00007 reduces to 0x4a00000 and counts as ours.
        return (window & ~setup->resource_id_mask) == setup->resource_id_base;
    }

    std::unique_ptr<input::DragSelection> selection_;
};

}  // namespace

std::shared_ptr<DragBoard> systemDragBoard() {
    if (QGuiApplication::platformName() != QLatin1String("xcb")) return nullptr;
    auto selection = input::DragSelection::open();
    if (!selection) return nullptr;
    return std::make_shared<X11DragBoard>(std::move(selection));
}

std::shared_ptr<void> watchSystemDrags(std::function<void(double x, double y)> handler) {
    // RECORD reports device pixels; the shelf is placed in Qt's logical ones.
    const double scale = qGuiApp ? qGuiApp->devicePixelRatio() : 1.0;
    auto tap = input::EventTap::make(
        [handler, scale](const input::Event& event) {
            if (event.type != input::Event::Type::leftMouseDragged) return;
            const double x = event.x / scale, y = event.y / scale;
            // The handler and the point are copied into the call, which may run after this event
            // is gone.
            onMain([handler, x, y] { handler(x, y); });
        },
        true);
    // shared_ptr<void> keeps the tap's own deleter.
    return std::shared_ptr<void>(std::move(tap));
}

}  // namespace quorvant::app
