/*
 * Keeps one process-wide hook in a function-local static; before setOpen runs, open() returns an
 * empty function.
 */
#include "core/bridge/AppBridge.hpp"

namespace quorvant {

namespace {

AppBridge::Hook& hook() {
    static AppBridge::Hook h;
    return h;
}

}  // namespace

void AppBridge::setOpen(Hook h) {
    hook() = std::move(h);
}
const AppBridge::Hook& AppBridge::open() {
    return hook();
}

}  // namespace quorvant
