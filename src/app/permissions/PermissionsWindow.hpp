// The Permissions window: a header with the count of allowed capabilities, then the two-group
// list of all nine, 600 × 640. Made on first show and kept; closing only hides it.
#pragma once

#include <QWidget>
#include <memory>

namespace quorvant {
class Defaults;
}

namespace quorvant::app {

class PermissionCenter;
class PermissionList;

class PermissionsView : public QWidget {
  public:
    PermissionsView(PermissionCenter& center, const Defaults& defaults, QWidget* parent = nullptr);
    PermissionList* list() const { return list_; }

  protected:
    void paintEvent(QPaintEvent*) override;

  private:
    PermissionList* list_;
};

class PermissionsWindow {
  public:
    PermissionsWindow(PermissionCenter& center, const Defaults& defaults);
    ~PermissionsWindow();
    // Makes the window the first time (centred), probes again, and brings it to the front.
    void show();
    QWidget* window() const { return window_.get(); }

  private:
    PermissionCenter& center_;
    const Defaults& defaults_;
    std::unique_ptr<QWidget> window_;
};

}  // namespace quorvant::app
