/*
 * Flips the scroll setting of each device that pointers::flipFor has a flip for, and remembers the
 * old value so that stop can put it back. start opens the session, flips what is present and then
 * listens for device changes; devicesChanged forgets devices that left and flips those that came.
 * An open session_ is what running means, and flipped_ holds only devices whose write succeeded.
 */
#include "app/automation/ScrollReverser.hpp"

#include <QSocketNotifier>

namespace quorvant::app {

ScrollReverser::ScrollReverser(ReverserSinks sinks) : sinks_(std::move(sinks)) {}

ScrollReverser::~ScrollReverser() {
    stop();
}

void ScrollReverser::start() {
    if (session_) return;
    const auto say = [this](const char* message) {
        if (sinks_.toast) sinks_.toast(QString::fromUtf8(message));
    };
    if (sinks_.x11 && !sinks_.x11()) {
        say("Reversing the scroll direction needs an X11 session.");
        return;
    }
    session_ = sinks_.open ? sinks_.open() : nullptr;
    if (!session_) {
        say("Reversing the scroll direction needs an X11 session.");
        return;
    }
    flipNew();
    if (flipped_.empty()) {
        session_.reset();
        say("No mouse here lets its scroll direction change.");
        return;
    }
    // Without a descriptor to watch, start still succeeds, but mice plugged in later are flipped
    // only if devicesChanged is called from elsewhere.
    if (const int fd = session_->watchDescriptor(); fd >= 0) {
        watch_ = std::make_unique<QSocketNotifier>(fd, QSocketNotifier::Read);
        QObject::connect(watch_.get(), &QSocketNotifier::activated, watch_.get(), [this] {
            if (session_ && session_->takeHierarchyChange()) devicesChanged();
        });
    }
}

void ScrollReverser::stop() {
    // The notifier goes first, so that it never outlives the session whose descriptor it watches.
    watch_.reset();
    if (!session_) return;
    // Only devices still present are put back; one unplugged meanwhile starts afresh anyway.
    for (const pointers::Device& device : session_->devices()) {
        auto it = flipped_.find(device.id);
        if (it == flipped_.end()) continue;
        // If start changed a setting from A to B, A is written back only while the device still
        // reads B.
        const auto now = session_->read(device.id, it->second.property);
        // Left as the user set it if it was changed by hand since.
        if (now && *now == it->second.reversed)
            session_->write(device.id, it->second.property, it->second.original);
    }
    flipped_.clear();
    session_.reset();
}

void ScrollReverser::devicesChanged() {
    if (!session_) return;
    // A device id that went away may come back for another device.
    std::map<int, pointers::Flip> present;
    for (const pointers::Device& device : session_->devices()) {
        if (auto it = flipped_.find(device.id); it != flipped_.end()) present.insert(*it);
    }
    flipped_ = std::move(present);
    flipNew();
}

// Needs an open session. Devices already in flipped_ are passed over, which keeps their recorded
// original value. A failed write is not recorded, so stop leaves that device alone and the next
// call tries it again.
void ScrollReverser::flipNew() {
    for (const pointers::Device& device : session_->devices()) {
        if (flipped_.count(device.id)) continue;
        auto flip = pointers::flipFor(*session_, device);
        if (!flip) continue;
        if (session_->write(device.id, flip->property, flip->reversed))
            flipped_.emplace(device.id, std::move(*flip));
    }
}

}  // namespace quorvant::app
