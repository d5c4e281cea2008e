// The D-Bus layer's light half: calls into the dbus module, loaded on first use.
#include "platform/dbus/Dbus.hpp"

#include "base/ModuleLoader.hpp"
#include "base/ModuleNames.hpp"

namespace quorvant::dbus {

namespace {

template <typename Function>
Function moduleFunction(const char* name) {
    try {
        return ModuleLoader::shared().function<Function>(kDbusModule, name);
    } catch (const ToolError&) {
        return nullptr;
    }
}

constexpr const char* kNoModule = "D-Bus isn\u2019t available.";

}  // namespace

Reply call(Bus bus, const std::string& destination, const std::string& path,
           const std::string& interface, const std::string& method, const std::vector<Arg>& args) {
    using F = void (*)(Bus, const std::string*, const std::string*, const std::string*,
                       const std::string*, const std::vector<Arg>*, Reply*);
    static const auto f = moduleFunction<F>("quorvant_dbus_call");
    Reply r;
    if (!f) {
        r.error = kNoModule;
        return r;
    }
    f(bus, &destination, &path, &interface, &method, &args, &r);
    return r;
}

Reply screenSaverInhibit(const std::string& application, const std::string& reason) {
    using F = void (*)(const std::string*, const std::string*, Reply*);
    static const auto f = moduleFunction<F>("quorvant_dbus_saver_inhibit");
    Reply r;
    if (!f) {
        r.error = kNoModule;
        return r;
    }
    f(&application, &reason, &r);
    return r;
}

void screenSaverUninhibit(std::uint32_t cookie) {
    using F = void (*)(std::uint32_t);
    static const auto f = moduleFunction<F>("quorvant_dbus_saver_uninhibit");
    if (f) f(cookie);
}

namespace {

PortalAnswer portal(const char* method, std::chrono::milliseconds limit, std::stop_token stop) {
    using F = void (*)(const char*, std::int64_t, const std::stop_token*, PortalAnswer*);
    static const auto f = moduleFunction<F>("quorvant_dbus_portal");
    PortalAnswer r;
    if (!f) {
        r.error = kNoModule;
        return r;
    }
    f(method, limit.count(), &stop, &r);
    return r;
}

}  // namespace

PortalAnswer portalScreenshot(std::chrono::milliseconds limit, std::stop_token stop) {
    return portal("Screenshot", limit, std::move(stop));
}

PortalAnswer portalPickColor(std::chrono::milliseconds limit, std::stop_token stop) {
    return portal("PickColor", limit, std::move(stop));
}

EjectResult ejectRemovable() {
    using F = void (*)(EjectResult*);
    static const auto f = moduleFunction<F>("quorvant_dbus_eject");
    EjectResult r;
    if (!f) {
        r.error = kNoModule;
        return r;
    }
    f(&r);
    return r;
}

}  // namespace quorvant::dbus
