// The permission list in its two groups, its rows and badges, and the "3 of 9 allowed" summary:
// shown in the Permissions window and on the tour's permissions step. Each follows the
// permission centre, redrawing when it publishes a change.
#pragma once

#include <QWidget>
#include <set>

#include "app/permissions/PermissionCenter.hpp"

namespace quorvant::app {

class PermissionBadge : public QWidget {
  public:
    explicit PermissionBadge(PermissionState state, QWidget* parent = nullptr);
    // "Allowed", "Not set" or "Off".
    static QString label(PermissionState state);
};

class PermissionRow : public QWidget {
    Q_OBJECT

  public:
    PermissionRow(Permission permission, std::vector<Module> neededBy, PermissionCenter& center,
                  QWidget* parent = nullptr);
    Permission permission() const { return permission_; }

    // "Needed for Window shortcuts, Text expander, which you turned on."; empty when none.
    static QString neededForText(const std::vector<Module>& neededBy);

  private:
    Permission permission_;
};

class PermissionList : public QWidget {
    Q_OBJECT

  public:
    // `enabledModules`: the modules whose rows say they need a permission.
    PermissionList(PermissionCenter& center, std::set<Module> enabledModules,
                   QWidget* parent = nullptr);
    ~PermissionList() override;
    // The modules switched on in the defaults: what the Permissions window shows.
    static std::set<Module> switchedOn(const Defaults& defaults);
    void setEnabledModules(std::set<Module> modules);

  protected:
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;

  private:
    void rebuild();
    PermissionCenter& center_;
    std::set<Module> enabled_;
    QWidget* content_ = nullptr;
    bool watching_ = false;
};

class PermissionSummary : public QWidget {
  public:
    explicit PermissionSummary(PermissionCenter& center, QWidget* parent = nullptr);

  private:
    void rebuild();
    PermissionCenter& center_;
    QWidget* content_ = nullptr;
};

}  // namespace quorvant::app
