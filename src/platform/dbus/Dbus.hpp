// Calls to the desktop's services over D-Bus (sd-bus): logind's inhibitor locks, locking and
// suspending, the screen saver, and UDisks2 for removable disks. The library loads only when a
// call is made; without it, or without the bus, each call fails with a reason.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <variant>
#include <vector>

namespace quorvant::dbus {

enum class Bus { system, session };

// One argument of a simple call: a boolean, a text or an unsigned 32-bit number.
using Arg = std::variant<bool, std::string, std::uint32_t>;

struct Reply {
    bool ok = false;
    std::string error;                    // the service's error text when not ok
    std::optional<std::uint32_t> number;  // a "u" answer
    int fd = -1;                          // an "h" answer, owned by the caller
};

// Calls a method with simple arguments and reads a "u" or "h" answer when there is one.
Reply call(Bus bus, const std::string& destination, const std::string& path,
           const std::string& interface, const std::string& method, const std::vector<Arg>& args);

// The screen saver's Inhibit lasts as long as the connection that asked for it, so it is asked
// for (and released) on a connection the layer keeps open.
Reply screenSaverInhibit(const std::string& application, const std::string& reason);
void screenSaverUninhibit(std::uint32_t cookie);

struct EjectResult {
    bool ok = false;
    std::string error;
    std::vector<std::string> ejected;  // names of the volumes unmounted and ejected
    std::vector<std::string> failed;   // names of the volumes that could not be
};

// Unmounts every mounted file system of a removable or ejectable drive that UDisks2 shows,
// then ejects (or powers off) each drive that was emptied.
EjectResult ejectRemovable();

}  // namespace quorvant::dbus
