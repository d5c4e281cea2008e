#include "app/DBusSession.hpp"

#include <sys/stat.h>

#include <cstdlib>
#include <string>
#include <string_view>

namespace quorvant::app {

namespace {

constexpr std::string_view kUnixPath = "unix:path=";

bool isSocket(const std::string& path) {
    struct stat st {};
    return ::stat(path.c_str(), &st) == 0 && S_ISSOCK(st.st_mode);
}

// The per-user bus socket's path; empty without a usable runtime folder.
std::string runtimeBus() {
    const char* runtime = std::getenv("XDG_RUNTIME_DIR");
    if (!runtime || *runtime != '/') return {};
    return std::string(runtime) + "/bus";
}

}  // namespace

bool sessionBusReachable() {
    const char* address = std::getenv("DBUS_SESSION_BUS_ADDRESS");
    if (address && *address) {
        const std::string_view a(address);
        // A single plain socket path is checked; any other form is left to D-Bus to try.
        if (a.starts_with(kUnixPath) && a.find_first_of(",;") == std::string_view::npos) {
            return isSocket(std::string(a.substr(kUnixPath.size())));
        }
        return true;
    }
    const std::string bus = runtimeBus();
    return !bus.empty() && isSocket(bus);
}

void preventBusAutolaunch() {
    const char* address = std::getenv("DBUS_SESSION_BUS_ADDRESS");
    if (address && *address) return;
    std::string bus = runtimeBus();
    // Without a runtime folder there is no per-user bus; a path that cannot exist stands in.
    if (bus.empty()) bus = "/nonexistent/quorvant-no-session-bus";
    ::setenv("DBUS_SESSION_BUS_ADDRESS", (std::string(kUnixPath) + bus).c_str(), 1);
}

}  // namespace quorvant::app
