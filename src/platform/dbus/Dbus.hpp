// Calls to the desktop's services over D-Bus (sd-bus): logind's inhibitor locks, locking and
// suspending, the screen saver, and UDisks2 for removable disks. The library loads only when a
// call is made; without it, or without the bus, each call fails with a reason.
#pragma once

#include <array>
#include <chrono>
#include <cstdint>
#include <optional>
#include <stop_token>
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

// What the desktop portal answered to an interactive request.
struct PortalAnswer {
    enum class Outcome {
        done,       // the person chose: `uri` or `colour` holds the answer
        dismissed,  // the person closed the portal's dialog
        noPortal,   // no portal answers, or it cannot do this (`error` says why)
        failed,     // the portal gave up, answered unreadably or not in time (`error`)
        stopped,    // the stop token fired; the request has been closed
    };
    Outcome outcome = Outcome::noPortal;
    std::string error;
    std::string uri;                              // Screenshot: the picture, a file:// URI
    std::optional<std::array<double, 3>> colour;  // PickColor: red, green and blue, 0…1
};

// Asks the desktop portal (org.freedesktop.portal.Screenshot) for an interactive area screenshot
// or a picked colour, then waits for its Request's Response signal, at most `limit`.
PortalAnswer portalScreenshot(std::chrono::milliseconds limit, std::stop_token stop);
PortalAnswer portalPickColor(std::chrono::milliseconds limit, std::stop_token stop);

// Unmounts every mounted file system of a removable or ejectable drive that UDisks2 shows,
// then ejects (or powers off) each drive that was emptied.
EjectResult ejectRemovable();

}  // namespace quorvant::dbus
