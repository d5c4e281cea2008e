// What this computer allows, probed for the nine capabilities and kept current while a
// permission list is on screen. Linux asks the user nothing: a request marks the capability as
// asked, probes again and, when it is still missing, says in one sentence what it needs. The
// centre gates nothing; features that need a capability check the system themselves.
// GUI thread only.
#pragma once

#include <QObject>
#include <QString>
#include <functional>
#include <map>
#include <memory>
#include <set>

#include "app/Scheduler.hpp"
#include "app/permissions/Permission.hpp"

namespace quorvant {
class Defaults;
}

namespace quorvant::app {

// What one probe found: there, not there (`missing` says what it needs), or there but closed to
// this user.
struct Sensed {
    enum Kind { yes, no, refused };
    Kind kind = no;
    QString missing;
};

class PermissionProbes {
  public:
    virtual ~PermissionProbes() = default;
    // Cheap enough for the GUI thread once a second; answers that take a round trip come from a
    // cache that a later answer refreshes, calling `onChange`.
    virtual Sensed sense(Permission permission) = 0;
    std::function<void()> onChange;
};

struct PermissionSinks {
    std::function<void(const QString&)> toast;
    std::function<void()> relaunch;
    // Seconds since the epoch; the real clock when empty.
    std::function<double()> now;
    Scheduler scheduler;
};

class PermissionCenter : public QObject {
    Q_OBJECT

  public:
    static constexpr const char* askedAtKey = "permissionAskedAt";

    // Probes at once, so `states` holds all nine afterwards.
    PermissionCenter(Defaults& defaults, std::unique_ptr<PermissionProbes> probes,
                     PermissionSinks sinks);
    ~PermissionCenter() override;

    const std::map<Permission, PermissionState>& states() const { return states_; }
    // The entry for `permission`; notAsked when there is none.
    PermissionState state(Permission permission) const;
    const std::set<Permission>& pendingRelaunch() const { return pendingRelaunch_; }
    int grantedCount() const;
    int watchers() const { return watchers_; }
    bool watching() const { return timer_; }

    // Probes all nine again; emits `changed` only when a state or the pending set changed.
    void refresh();
    // Counted: the re-probe every second runs while more begins than ends have been called.
    void beginWatching();
    void endWatching();
    // Asks for one capability (does nothing for one already granted).
    void request(Permission permission);
    // Starts the program anew and ends this instance.
    void relaunch();

    // "permission.asked.<name>".
    bool asked(Permission permission) const;

  signals:
    void changed();

  private:
    PermissionState check(Permission permission);
    void markAsked(Permission permission);
    void tick(int generation);

    Defaults& defaults_;
    std::unique_ptr<PermissionProbes> probes_;
    PermissionSinks sinks_;
    std::map<Permission, PermissionState> states_;
    std::map<Permission, QString> missing_;
    std::set<Permission> pendingRelaunch_;
    int watchers_ = 0;
    bool timer_ = false;
    int generation_ = 0;
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

// The summary line's count: "3 of 9 allowed".
QString allowedText(int granted);

}  // namespace quorvant::app
