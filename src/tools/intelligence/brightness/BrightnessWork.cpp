// The brightness tool's run on this computer: logind sets the backlight for the user's session,
// and DDC/CI goes to the I²C channels of the display connectors (i2c-dev and access to
// /dev/i2c-N are needed for those).
#include <fcntl.h>
#include <linux/i2c-dev.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <chrono>
#include <thread>

#include "core/module/ModuleWork.hpp"
#include "platform/dbus/Dbus.hpp"
#include "tools/intelligence/Brightness.hpp"

namespace quorvant {

namespace {

bool writeI2c(const Path& bus, int address, const std::vector<std::uint8_t>& bytes) {
    const int fd = ::open(bus.c_str(), O_RDWR | O_CLOEXEC);
    if (fd < 0) return false;
    bool ok = ::ioctl(fd, I2C_SLAVE, address) == 0 &&
              ::write(fd, bytes.data(), bytes.size()) == static_cast<ssize_t>(bytes.size());
    ::close(fd);
    return ok;
}

ToolResult setBrightness(const ToolInput&, const std::string& mode, const Params& params,
                         const ToolContext&) {
    const Brightness::System system = Brightness::live();
    const int level = Brightness::target(
        mode, Brightness::builtIn(system),
        // Up and down step; they have no level.
        mode == "up" || mode == "down" ? 0.0 : static_cast<double>(params.integer("level")));
    const bool accepted = Brightness::setBuiltIn(system, static_cast<float>(level) / 100.0f);
    const int external = Brightness::setExternal(system, level);
    const std::string text = Brightness::report(accepted, external, level);
    if (text.empty())
        throw ToolError::unavailable(
            "No display accepted the change. Some monitors and docks "
            "don\u2019t support DDC/CI.");
    return ToolResult::makeText(text);
}

}  // namespace

Brightness::System Brightness::live() {
    System s;
    s.setBacklight = [](const std::string& name, std::uint32_t level) {
        return dbus::call(dbus::Bus::system, "org.freedesktop.login1",
                          "/org/freedesktop/login1/session/auto", "org.freedesktop.login1.Session",
                          "SetBrightness", {std::string("backlight"), name, level})
            .ok;
    };
    s.writeI2c = writeI2c;
    s.pause = [](int ms) { std::this_thread::sleep_for(std::chrono::milliseconds(ms)); };
    return s;
}

}  // namespace quorvant

QUORVANT_MODULE_WORK("brightness", {"set", quorvant::setBrightness},
                     {"up", quorvant::setBrightness}, {"down", quorvant::setBrightness});
