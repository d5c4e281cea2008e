// The toolbox's top-level window: titled "Quorvant", 960 × 640 and centred at first, hidden rather
// than destroyed when closed, its size and place kept in the defaults under "Toolbox".
#pragma once

#include <QWidget>

#include "app/toolbox/ToolboxView.hpp"

namespace quorvant::app {

class ToolboxWindow : public QWidget {
  public:
    static constexpr const char* frameKey = "Toolbox";

    explicit ToolboxWindow(ToolboxModel& model, ToolPageOptions pageOptions = {});
    ~ToolboxWindow() override;
    ToolboxView* view() const { return view_; }
    // Shows the window (placing it the first time) and brings it to the front.
    void present();

  protected:
    void hideEvent(QHideEvent* event) override;

  public:
    // Writes the window's size and place under "Toolbox".
    void saveFrame();

  private:
    ToolboxView* view_;
    bool placed_ = false;
};

}  // namespace quorvant::app
