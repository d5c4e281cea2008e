// The shelf's view of this desktop's drags: the X11 drag selection and the RECORD listener's
// moves with the left button held.
#pragma once

#include <memory>

#include "app/shelf/ShelfController.hpp"

namespace quorvant::app {

// The X11 drag pasteboard; none outside an X11 session.
std::shared_ptr<DragBoard> systemDragBoard();
// Reports moves with the left button held, on the GUI thread, in the desktop's logical pixels;
// a null handle when there is no listener.
std::shared_ptr<void> watchSystemDrags(std::function<void(double x, double y)> handler);

}  // namespace quorvant::app
