/*
 * Turns probe answers into the three permission states and tells listeners when something changed.
 * Construction, a probe's onChange, the one-second tick and a request all lead to refresh(), which
 * runs check() on all nine and emits changed only for a difference. The marks of what the user has
 * asked for are kept in Defaults, not in the object. Delayed callbacks hold a weak pointer to
 * alive_ and do nothing once the centre is gone.
 */
#include "app/permissions/PermissionCenter.hpp"

#include <algorithm>
#include <chrono>

#include "core/store/Defaults.hpp"

namespace quorvant::app {

namespace {

std::string askedKey(Permission permission) {
    return "permission.asked." + std::string(rawValue(permission));
}

// Capabilities whose probe can only say yes or no: a no is "denied" once the user has asked.
bool answersYesOrNo(Permission permission) {
    // Calendars, microphone, camera and speech fall to the default: a plain no leaves them at
    // notAsked even after a request.
    switch (permission) {
        case Permission::accessibility:
        case Permission::screenRecording:
        case Permission::inputMonitoring:
        case Permission::automation:
        case Permission::fullDisk:
            return true;
        default:
            return false;
    }
}

double realNow() {
    using namespace std::chrono;
    return duration<double>(system_clock::now().time_since_epoch()).count();
}

}  // namespace

QString allowedText(int granted) {
    // The total is written out and has to follow the size of allPermissions().
    return QString::number(granted) + QStringLiteral(" of ") + QString::number(9) +
           QStringLiteral(" allowed");
}

PermissionCenter::PermissionCenter(Defaults& defaults, std::unique_ptr<PermissionProbes> probes,
                                   PermissionSinks sinks)
    : defaults_(defaults), probes_(std::move(probes)), sinks_(std::move(sinks)) {
    sinks_.scheduler = orTimer(std::move(sinks_.scheduler));
    if (!sinks_.now) sinks_.now = realNow;
    probes_->onChange = [this, alive = std::weak_ptr<bool>(alive_)] {
        if (alive.lock()) refresh();
    };
    refresh();
}

PermissionCenter::~PermissionCenter() {
    // Members are destroyed after this body, so the probes still exist here and can be told to
    // stop calling back.
    probes_->onChange = nullptr;
}

PermissionState PermissionCenter::state(Permission permission) const {
    auto it = states_.find(permission);
    return it == states_.end() ? PermissionState::notAsked : it->second;
}

int PermissionCenter::grantedCount() const {
    return static_cast<int>(std::count_if(states_.begin(), states_.end(), [](const auto& entry) {
        return entry.second == PermissionState::granted;
    }));
}

bool PermissionCenter::asked(Permission permission) const {
    const auto value = defaults_.value(askedKey(permission));
    return value && value->boolean() && *value->boolean();
}

void PermissionCenter::markAsked(Permission permission) {
    defaults_.set(askedKey(permission), Json(true));
}

// A yes or a refusal counts as it stands, whatever was asked before. A plain no becomes denied
// only with both a yes-or-no probe and an asked mark; otherwise it stays notAsked. The probe's
// explanation is stored on the way, for request() to show.
PermissionState PermissionCenter::check(Permission permission) {
    const Sensed sensed = probes_->sense(permission);
    missing_[permission] = sensed.missing;
    switch (sensed.kind) {
        case Sensed::yes:
            return PermissionState::granted;
        case Sensed::refused:
            return PermissionState::denied;
        case Sensed::no:
            break;
    }
    if (answersYesOrNo(permission) && asked(permission)) return PermissionState::denied;
    return PermissionState::notAsked;
}

void PermissionCenter::refresh() {
    std::map<Permission, PermissionState> fresh;
    for (Permission p : allPermissions()) fresh[p] = check(p);
    bool differs = false;
    if (fresh != states_) {
        states_ = std::move(fresh);
        differs = true;
    }
    std::set<Permission> pending;
    // A capability that has come to be granted no longer waits for a relaunch.
    for (Permission p : pendingRelaunch_)
        if (state(p) != PermissionState::granted) pending.insert(p);
    if (pending != pendingRelaunch_) {
        pendingRelaunch_ = std::move(pending);
        differs = true;
    }
    if (differs) emit changed();
}

void PermissionCenter::beginWatching() {
    ++watchers_;
    refresh();
    // Further watchers share the running chain of ticks; starting another would probe twice a
    // second.
    if (timer_) return;
    timer_ = true;
    // An ended watch leaves its last callback scheduled. After begin, end and begin again, that
    // one carries 1 while generation_ is 2, so tick() drops it.
    const int generation = ++generation_;
    sinks_.scheduler(1000, [this, generation, alive = std::weak_ptr<bool>(alive_)] {
        if (alive.lock()) tick(generation);
    });
}

void PermissionCenter::endWatching() {
    watchers_ = std::max(0, watchers_ - 1);
    if (watchers_ == 0) timer_ = false;
}

void PermissionCenter::tick(int generation) {
    // A tick of a watch that ended (or was replaced by a later one) stops here.
    if (!timer_ || generation != generation_) return;
    refresh();
    sinks_.scheduler(1000, [this, generation, alive = std::weak_ptr<bool>(alive_)] {
        if (alive.lock()) tick(generation);
    });
}

void PermissionCenter::request(Permission permission) {
    if (state(permission) == PermissionState::granted) return;
    // Must come before the refresh, because check() reads this mark to tell denied from notAsked.
    markAsked(permission);
    defaults_.set(askedAtKey, Json(sinks_.now()));
    // Nothing on Linux prompts: the capability is there or it is not. Probed again now, and when
    // it is still missing the user learns what it needs.
    const bool pending = needsRelaunch(permission) && pendingRelaunch_.insert(permission).second;
    // A new pending entry is already in the set, so this refresh drops it again if the capability
    // turns out to be granted.
    refresh();
    // The refresh publishes a changed state; a newly pending relaunch alone it would not.
    if (pending) emit changed();
    if (state(permission) == PermissionState::granted) return;
    const QString& missing = missing_[permission];
    if (sinks_.toast && !missing.isEmpty()) sinks_.toast(missing);
}

void PermissionCenter::relaunch() {
    if (sinks_.relaunch) sinks_.relaunch();
}

}  // namespace quorvant::app
