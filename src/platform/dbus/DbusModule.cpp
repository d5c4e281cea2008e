// The dbus module: sd-bus calls to logind, the screen saver and UDisks2. A module of its own so a
// command-line run that calls no service never loads libsystemd.
#include <fcntl.h>
#include <systemd/sd-bus.h>

#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <map>
#include <memory>
#include <mutex>

#include "base/LayerModule.hpp"
#include "base/LayerRecord.hpp"
#include "platform/dbus/Dbus.hpp"
#include "platform/dbus/DbusAbi.h"

namespace quorvant::dbus {

namespace {

// Flushing before the close sends what is still queued, such as a request's Close call made
// without waiting for a reply.
struct BusCloser {
    void operator()(sd_bus* b) const { sd_bus_flush_close_unref(b); }
};
using BusPtr = std::unique_ptr<sd_bus, BusCloser>;

// Strings read from a message point into it, so they are valid only while its MessagePtr lives.
struct MessageCloser {
    void operator()(sd_bus_message* m) const { sd_bus_message_unref(m); }
};
using MessagePtr = std::unique_ptr<sd_bus_message, MessageCloser>;

// Calls may wait on a person (a password prompt) but never forever.
constexpr std::uint64_t kTimeout = 60ull * 1000 * 1000;

// Returns null with `error` filled in when the bus can't be opened; otherwise the caller owns the
// connection.
BusPtr openBus(Bus bus, std::string* error) {
    sd_bus* b = nullptr;
    int r = bus == Bus::system ? sd_bus_open_system(&b) : sd_bus_open_user(&b);
    if (r < 0) {
        *error = bus == Bus::system ? "The system bus isn\u2019t reachable."
                                    : "The session bus isn\u2019t reachable.";
        return nullptr;
    }
    return BusPtr(b);
}

// Prefers the service's message, then the error's name, then the bare errno: with neither text, r
// = -110 gives "The call failed (110)."
std::string errorText(const sd_bus_error& e, int r) {
    if (e.message && *e.message) return e.message;
    if (e.name && *e.name) return e.name;
    return std::string("The call failed (") + std::to_string(-r) + ").";
}

bool append(sd_bus_message* m, const std::vector<Arg>& args) {
    for (const Arg& a : args) {
        int r = 0;
        if (const bool* b = std::get_if<bool>(&a)) {
            // sd-bus reads a boolean through a pointer to int, so a pointer to the one-byte bool
            // would make it read too far.
            int v = *b ? 1 : 0;
            r = sd_bus_message_append_basic(m, 'b', &v);
        } else if (const std::string* s = std::get_if<std::string>(&a)) {
            // Strings are passed as the character pointer itself, unlike the numbers, which are
            // passed by address.
            r = sd_bus_message_append_basic(m, 's', s->c_str());
        } else {
            std::uint32_t u = std::get<std::uint32_t>(a);
            r = sd_bus_message_append_basic(m, 'u', &u);
        }
        if (r < 0) return false;
    }
    return true;
}

// Makes one blocking call and fills `out`. Each early return leaves `ok` false with a reason in
// `error`; a reply that isn't an error counts as success, whatever it contains.
void callOn(sd_bus* bus, const std::string& destination, const std::string& path,
            const std::string& interface, const std::string& method, const std::vector<Arg>& args,
            Reply* out) {
    sd_bus_message* raw = nullptr;
    if (sd_bus_message_new_method_call(bus, &raw, destination.c_str(), path.c_str(),
                                       interface.c_str(), method.c_str()) < 0) {
        out->error = "The call couldn\u2019t be made.";
        return;
    }
    MessagePtr message(raw);
    if (!append(raw, args)) {
        out->error = "The call couldn\u2019t be made.";
        return;
    }
    sd_bus_error error = SD_BUS_ERROR_NULL;
    sd_bus_message* replyRaw = nullptr;
    // The timeout is in microseconds, so kTimeout comes to 60 seconds.
    int r = sd_bus_call(bus, raw, kTimeout, &error, &replyRaw);
    MessagePtr reply(replyRaw);
    if (r < 0) {
        // The text is copied before the error is freed, because its strings belong to it.
        out->error = errorText(error, r);
        sd_bus_error_free(&error);
        return;
    }
    sd_bus_error_free(&error);
    out->ok = true;
    // peek_type gives 0 for an empty reply, so a call without an answer leaves `number` empty and
    // `fd` at -1. Other types than "u" and "h" are ignored in the same way.
    char type = 0;
    if (sd_bus_message_peek_type(replyRaw, &type, nullptr) > 0) {
        if (type == 'u') {
            std::uint32_t u = 0;
            if (sd_bus_message_read_basic(replyRaw, 'u', &u) >= 0) out->number = u;
        } else if (type == 'h') {
            // The copy gets a number of 3 or above, clear of the standard streams, and is closed
            // on exec.
            int fd = -1;
            // The message owns its descriptor; the caller gets a copy of its own.
            if (sd_bus_message_read_basic(replyRaw, 'h', &fd) >= 0 && fd >= 0)
                out->fd = ::fcntl(fd, F_DUPFD_CLOEXEC, 3);
        }
    }
}

// Held for a whole screen saver call, not just while the pointer is read, because an sd-bus
// connection mustn't be used by two threads at once.
std::mutex saverLock;
// Opened by the first inhibit and kept for later ones; closing it would end the inhibits asked for
// on it.
BusPtr saverBus;

// --- UDisks2 ---------------------------------------------------------------------------------

struct Drive {
    bool removable = false, ejectable = false;
};
// `path` is the block device's object path and `drive` that of the drive it sits on, which is the
// key into the map of drives.
struct Filesystem {
    std::string path, drive;
    bool hidden = false;
    std::vector<std::string> mountPoints;
};

// Like the two readers after it, this expects the cursor on a property's variant and leaves it
// just behind. A value of another type is skipped and `out` keeps its default; false means the
// message couldn't be followed any further.
bool readVariantBool(sd_bus_message* m, bool* out) {
    if (sd_bus_message_enter_container(m, 'v', "b") <= 0) return sd_bus_message_skip(m, "v") >= 0;
    int v = 0;
    sd_bus_message_read_basic(m, 'b', &v);
    *out = v != 0;
    return sd_bus_message_exit_container(m) >= 0;
}

bool readVariantPath(sd_bus_message* m, std::string* out) {
    if (sd_bus_message_enter_container(m, 'v', "o") <= 0) return sd_bus_message_skip(m, "v") >= 0;
    const char* s = nullptr;
    // The pointer leads into the message, so the assignment makes the copy that outlives it.
    if (sd_bus_message_read_basic(m, 'o', &s) >= 0 && s) *out = s;
    return sd_bus_message_exit_container(m) >= 0;
}

// UDisks2 sends mount points as byte arrays with a closing zero, since a path needn't be valid
// UTF-8. The text is cut at the first zero, so the eleven bytes of "/media/usb" and its zero
// become a ten-character string.
bool readMountPoints(sd_bus_message* m, std::vector<std::string>* out) {
    if (sd_bus_message_enter_container(m, 'v', "aay") <= 0) return sd_bus_message_skip(m, "v") >= 0;
    if (sd_bus_message_enter_container(m, 'a', "ay") < 0) return false;
    const void* data = nullptr;
    size_t size = 0;
    while (sd_bus_message_read_array(m, 'y', &data, &size) > 0) {
        std::string point(static_cast<const char*>(data), size);
        if (auto nul = point.find('\0'); nul != std::string::npos) point.resize(nul);
        if (!point.empty()) out->push_back(point);
    }
    // Leaves the outer array; the exit after it leaves the variant.
    sd_bus_message_exit_container(m);
    return sd_bus_message_exit_container(m) >= 0;
}

// Walks the answer to GetManagedObjects: object paths, each with interfaces, each with properties.
// Each container entered must be left in reverse order before the next can be read. On false the
// two outputs may be partly filled, and the caller drops them.
bool readObjects(sd_bus_message* m, std::map<std::string, Drive>* drives,
                 std::vector<Filesystem>* filesystems) {
    if (sd_bus_message_enter_container(m, 'a', "{oa{sa{sv}}}") < 0) return false;
    while (sd_bus_message_enter_container(m, 'e', "oa{sa{sv}}") > 0) {
        const char* path = nullptr;
        if (sd_bus_message_read_basic(m, 'o', &path) < 0 || !path) return false;
        // Both are filled side by side, because an object's kind is known only after all its
        // interfaces were seen. A partition takes `drive` and `hidden` from its Block interface
        // and its mount points from Filesystem; one without Filesystem is dropped at the end.
        Drive drive;
        Filesystem fs;
        fs.path = path;
        bool isDrive = false, isFilesystem = false;
        if (sd_bus_message_enter_container(m, 'a', "{sa{sv}}") < 0) return false;
        while (sd_bus_message_enter_container(m, 'e', "sa{sv}") > 0) {
            const char* iface = nullptr;
            if (sd_bus_message_read_basic(m, 's', &iface) < 0 || !iface) return false;
            const std::string interface = iface;
            if (interface == "org.freedesktop.UDisks2.Drive") isDrive = true;
            if (interface == "org.freedesktop.UDisks2.Filesystem") isFilesystem = true;
            if (sd_bus_message_enter_container(m, 'a', "{sv}") < 0) return false;
            while (sd_bus_message_enter_container(m, 'e', "sv") > 0) {
                const char* n = nullptr;
                if (sd_bus_message_read_basic(m, 's', &n) < 0 || !n) return false;
                const std::string name = n;
                bool ok = true;
                if (interface == "org.freedesktop.UDisks2.Drive" && name == "Removable")
                    ok = readVariantBool(m, &drive.removable);
                else if (interface == "org.freedesktop.UDisks2.Drive" && name == "Ejectable")
                    ok = readVariantBool(m, &drive.ejectable);
                else if (interface == "org.freedesktop.UDisks2.Block" && name == "Drive")
                    ok = readVariantPath(m, &fs.drive);
                else if (interface == "org.freedesktop.UDisks2.Block" && name == "HintIgnore")
                    ok = readVariantBool(m, &fs.hidden);
                else if (interface == "org.freedesktop.UDisks2.Filesystem" && name == "MountPoints")
                    ok = readMountPoints(m, &fs.mountPoints);
                else
                    ok = sd_bus_message_skip(m, "v") >= 0;
                // Leaves the property's entry, so the loop can enter the next one.
                if (!ok || sd_bus_message_exit_container(m) < 0) return false;
            }
            // Leaves the array of properties, then the interface's entry.
            if (sd_bus_message_exit_container(m) < 0 || sd_bus_message_exit_container(m) < 0)
                return false;
        }
        // Leaves the array of interfaces, then the object's entry.
        if (sd_bus_message_exit_container(m) < 0 || sd_bus_message_exit_container(m) < 0)
            return false;
        if (isDrive) (*drives)[path] = drive;
        if (isFilesystem) filesystems->push_back(std::move(fs));
    }
    return sd_bus_message_exit_container(m) >= 0;
}

// The signature with a count of 0 appends an empty dictionary, the options argument of UDisks2's
// Unmount and Eject. Only success is reported; the reason for a failure is dropped.
bool callWithEmptyOptions(sd_bus* bus, const std::string& path, const char* interface,
                          const char* method) {
    sd_bus_error error = SD_BUS_ERROR_NULL;
    sd_bus_message* reply = nullptr;
    int r = sd_bus_call_method(bus, "org.freedesktop.UDisks2", path.c_str(), interface, method,
                               &error, &reply, "a{sv}", 0);
    sd_bus_message_unref(reply);
    sd_bus_error_free(&error);
    return r >= 0;
}

// Gives the name shown to the person: "/media/USB/" and "/media/USB" both become "USB", a text
// without a slash stays as it is, and "/" alone gives an empty name.
std::string lastComponent(std::string path) {
    while (path.size() > 1 && path.back() == '/') path.pop_back();
    auto slash = path.rfind('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

// Reads all UDisks2 objects in one call, unmounts what is mounted on removable or ejectable
// drives, then ejects the drives that were emptied. A single volume that won't unmount is listed
// in `failed` and doesn't stop the rest.
void eject(EjectResult* out) {
    BusPtr bus = openBus(Bus::system, &out->error);
    if (!bus) return;
    sd_bus_error error = SD_BUS_ERROR_NULL;
    sd_bus_message* raw = nullptr;
    int r = sd_bus_call_method(bus.get(), "org.freedesktop.UDisks2", "/org/freedesktop/UDisks2",
                               "org.freedesktop.DBus.ObjectManager", "GetManagedObjects", &error,
                               &raw, "");
    MessagePtr reply(raw);
    if (r < 0) {
        out->error = errorText(error, r);
        sd_bus_error_free(&error);
        return;
    }
    sd_bus_error_free(&error);
    std::map<std::string, Drive> drives;
    std::vector<Filesystem> filesystems;
    if (!readObjects(raw, &drives, &filesystems)) {
        out->error = "UDisks2 gave an answer that couldn\u2019t be read.";
        return;
    }
    // Sorting by object path makes the order of unmounting and of the reported names independent
    // of the order in which the service lists its objects.
    std::sort(filesystems.begin(), filesystems.end(),
              [](const Filesystem& a, const Filesystem& b) { return a.path < b.path; });
    // True for a drive as long as each of its mounted volumes tried so far could be unmounted;
    // drives with nothing mounted don't get an entry.
    std::map<std::string, bool> driveEmptied;
    for (const auto& fs : filesystems) {
        if (fs.hidden || fs.mountPoints.empty()) continue;
        // Joins the volume to its drive; one whose drive is unknown or fixed is left alone.
        auto d = drives.find(fs.drive);
        if (d == drives.end() || !(d->second.ejectable || d->second.removable)) continue;
        const std::string name = lastComponent(fs.mountPoints.front());
        if (callWithEmptyOptions(bus.get(), fs.path, "org.freedesktop.UDisks2.Filesystem",
                                 "Unmount")) {
            out->ejected.push_back(name);
            // emplace doesn't replace an existing entry, whereas the failure branch assigns. If
            // the first partition fails and the second succeeds, the drive stays false and isn't
            // ejected; the reverse order ends the same way.
            driveEmptied.emplace(fs.drive, true);
        } else {
            out->failed.push_back(name);
            driveEmptied[fs.drive] = false;
        }
    }
    // A drive is ejected once nothing on it is mounted any more; a drive that will not eject
    // (a card reader's slot) is still safely unmounted.
    for (const auto& [drive, emptied] : driveEmptied)
        if (emptied && drives[drive].ejectable)
            callWithEmptyOptions(bus.get(), drive, "org.freedesktop.UDisks2.Drive", "Eject");
    // Says that the drives could be examined, not that each volume came off; it is also true when
    // there was nothing to eject.
    out->ok = true;
}

// --- The desktop portal ----------------------------------------------------------------------

constexpr const char* kPortal = "org.freedesktop.portal.Desktop";
constexpr const char* kPortalPath = "/org/freedesktop/portal/desktop";
constexpr const char* kRequest = "org.freedesktop.portal.Request";
// Starting the portal for the first time can take a while; the person's choice comes later, in
// the Response signal, which has its own limit.
constexpr std::uint64_t kPortalCallTimeout = 25ull * 1000 * 1000;

// Releasing the slot removes the signal match, after which onResponse is no longer called with its
// PortalWait.
struct SlotCloser {
    void operator()(sd_bus_slot* s) const { sd_bus_slot_unref(s); }
};
using SlotPtr = std::unique_ptr<sd_bus_slot, SlotCloser>;

// Filled in by onResponse while askPortal processes the bus. It must outlive the slot that holds a
// pointer to it, which is why askPortal declares it first.
struct PortalWait {
    std::string portalOwner;  // the unique name that answered the call
    bool answered = false;
    // Starts as neither 0 (done) nor 1 (dismissed), so a response that was never read can't pass
    // for a choice.
    std::uint32_t response = 2;
    std::string uri;
    std::optional<std::array<double, 3>> colour;
    bool unreadable = false;
};

// Reads the dictionary of results and keeps just "uri" and "color". When a known key has a value
// of another type, entering it fails, the condition is false and the value is skipped like an
// unknown one.
bool readResults(sd_bus_message* m, PortalWait* wait) {
    if (sd_bus_message_enter_container(m, 'a', "{sv}") < 0) return false;
    while (sd_bus_message_enter_container(m, 'e', "sv") > 0) {
        const char* key = nullptr;
        if (sd_bus_message_read_basic(m, 's', &key) < 0 || !key) return false;
        const std::string name = key;
        if (name == "uri" && sd_bus_message_enter_container(m, 'v', "s") > 0) {
            const char* uri = nullptr;
            if (sd_bus_message_read_basic(m, 's', &uri) < 0 || !uri) return false;
            wait->uri = uri;
            if (sd_bus_message_exit_container(m) < 0) return false;
        } else if (name == "color" && sd_bus_message_enter_container(m, 'v', "(ddd)") > 0) {
            std::array<double, 3> c{};
            // This read enters and leaves the struct by itself, so only the variant has to be left
            // afterwards.
            if (sd_bus_message_read(m, "(ddd)", &c[0], &c[1], &c[2]) < 0) return false;
            wait->colour = c;
            if (sd_bus_message_exit_container(m) < 0) return false;
        } else if (sd_bus_message_skip(m, "v") < 0) {
            return false;
        }
        if (sd_bus_message_exit_container(m) < 0) return false;
    }
    return sd_bus_message_exit_container(m) >= 0;
}

// Runs from sd_bus_process in askPortal's loop. A signal that arrives while the portal call is
// still waiting for its reply is queued until then, by which time portalOwner is known.
int onResponse(sd_bus_message* m, void* userdata, sd_bus_error*) {
    auto* wait = static_cast<PortalWait*>(userdata);
    // Only the portal that took the request may answer it.
    const char* sender = sd_bus_message_get_sender(m);
    // The first response counts and later ones are ignored.
    if (wait->answered || !sender || wait->portalOwner != sender) return 0;
    wait->answered = true;
    if (sd_bus_message_read_basic(m, 'u', &wait->response) < 0 || !readResults(m, wait))
        wait->unreadable = true;
    return 0;
}

// The request object's path the portal will use for our token: the sender's unique name without
// its colon, dots made underscores.
std::string requestPath(sd_bus* bus, const std::string& token) {
    const char* unique = nullptr;
    if (sd_bus_get_unique_name(bus, &unique) < 0 || !unique) return {};
    // The unique name ":1.42" with the token "quorvant_7_1" gives the path
    // "/org/freedesktop/portal/desktop/request/1_42/quorvant_7_1".
    std::string sender = unique[0] == ':' ? unique + 1 : unique;
    std::replace(sender.begin(), sender.end(), '.', '_');
    return std::string(kPortalPath) + "/request/" + sender + "/" + token;
}

// The match names no sender, because the portal's unique name isn't known before it replies;
// onResponse compares it instead. The call waits until the bus has taken the match, so no response
// can slip past between watching and asking.
SlotPtr watch(sd_bus* bus, const std::string& path, PortalWait* wait) {
    sd_bus_slot* slot = nullptr;
    if (sd_bus_match_signal(bus, &slot, nullptr, path.c_str(), kRequest, "Response", onResponse,
                            wait) < 0)
        return nullptr;
    return SlotPtr(slot);
}

// Appends the string and the dictionary in the order the method's signature has them. The token
// must be the one the watched path was built from, or the response would come on another path.
bool appendOptions(sd_bus_message* m, const std::string& method, const std::string& token) {
    if (sd_bus_message_append(m, "s", "") < 0 || sd_bus_message_open_container(m, 'a', "{sv}") < 0)
        return false;
    if (sd_bus_message_append(m, "{sv}", "handle_token", "s", token.c_str()) < 0) return false;
    if (method == "Screenshot" && (sd_bus_message_append(m, "{sv}", "interactive", "b", 1) < 0 ||
                                   sd_bus_message_append(m, "{sv}", "modal", "b", 1) < 0))
        return false;
    return sd_bus_message_close_container(m) >= 0;
}

// Tells a portal that is missing or lacks the method from one that failed, so that askPortal can
// answer noPortal instead of failed.
bool absentService(const sd_bus_error& e) {
    for (const char* name :
         {"org.freedesktop.DBus.Error.ServiceUnknown", "org.freedesktop.DBus.Error.NameHasNoOwner",
          "org.freedesktop.DBus.Error.UnknownMethod", "org.freedesktop.DBus.Error.UnknownInterface",
          "org.freedesktop.DBus.Error.UnknownObject", "org.freedesktop.DBus.Error.NotSupported"})
        if (sd_bus_error_has_name(&e, name)) return true;
    return false;
}

// Doesn't wait for a reply; the flush sends the call before askPortal drops the connection.
void closeRequest(sd_bus* bus, const std::string& path) {
    sd_bus_call_method_async(bus, nullptr, kPortal, path.c_str(), kRequest, "Close", nullptr,
                             nullptr, "");
    sd_bus_flush(bus);
}

// The caller's stop, asked through its callback.
struct StopAsk {
    // May be null, in which case the request is never stopped early.
    int (*stopped)(void*);
    void* state;
    bool stop_requested() const { return stopped && stopped(state) != 0; }
};

// Watches for the response, asks the portal, then processes the bus until the response, a stop or
// the deadline. The connection, the slot and the wait record all belong to this one call, so
// requests on several threads share nothing but the counter.
void askPortal(const std::string& method, std::chrono::milliseconds limit, const StopAsk& stop,
               PortalAnswer* out) {
    BusPtr bus = openBus(Bus::session, &out->error);
    // The outcome stays at its default, noPortal, with the reason already in `error`.
    if (!bus) return;
    static std::atomic<unsigned> counter{0};
    // The process id and the counter together keep tokens apart: the second request of process 7
    // is "quorvant_7_2".
    const std::string token =
        "quorvant_" + std::to_string(::getpid()) + "_" + std::to_string(++counter);
    std::string path = requestPath(bus.get(), token);
    PortalWait wait;
    // Watching before asking: the answer may come before the call's own reply.
    SlotPtr slot = path.empty() ? nullptr : watch(bus.get(), path, &wait);
    sd_bus_message* raw = nullptr;
    // The slot is null both when the path couldn't be built and when the match was refused.
    if (!slot ||
        sd_bus_message_new_method_call(bus.get(), &raw, kPortal, kPortalPath,
                                       "org.freedesktop.portal.Screenshot", method.c_str()) < 0) {
        out->outcome = PortalAnswer::Outcome::failed;
        out->error = "The desktop portal couldn\u2019t be asked.";
        return;
    }
    MessagePtr call(raw);
    if (!appendOptions(raw, method, token)) {
        out->outcome = PortalAnswer::Outcome::failed;
        out->error = "The desktop portal couldn\u2019t be asked.";
        return;
    }
    sd_bus_error error = SD_BUS_ERROR_NULL;
    sd_bus_message* replyRaw = nullptr;
    const int r = sd_bus_call(bus.get(), raw, kPortalCallTimeout, &error, &replyRaw);
    MessagePtr reply(replyRaw);
    if (r < 0) {
        out->outcome =
            absentService(error) ? PortalAnswer::Outcome::noPortal : PortalAnswer::Outcome::failed;
        out->error = errorText(error, r);
        sd_bus_error_free(&error);
        return;
    }
    sd_bus_error_free(&error);
    const char* sender = sd_bus_message_get_sender(replyRaw);
    // The request went to a well-known name, but messages carry their sender's unique name, so
    // this is the value the signal can be compared with.
    wait.portalOwner = sender ? sender : "";
    const char* handle = nullptr;
    if (sd_bus_message_read_basic(replyRaw, 'o', &handle) >= 0 && handle && path != handle) {
        // An older portal picks the request's path itself.
        path = handle;
        slot = watch(bus.get(), path, &wait);
    }
    // Counted from the portal's reply, so the time it took to start isn't taken from the person's
    // time to choose.
    const auto deadline = std::chrono::steady_clock::now() + limit;
    while (!wait.answered) {
        if (stop.stop_requested()) {
            closeRequest(bus.get(), path);
            out->outcome = PortalAnswer::Outcome::stopped;
            return;
        }
        const int processed = sd_bus_process(bus.get(), nullptr);
        if (processed < 0) {
            out->outcome = PortalAnswer::Outcome::failed;
            out->error = "The session bus went away.";
            return;
        }
        // sd_bus_process handles at most one message a turn, so a positive result means there may
        // be more; waiting starts only once the queue is empty.
        if (processed > 0) continue;
        const auto now = std::chrono::steady_clock::now();
        if (now >= deadline) {
            closeRequest(bus.get(), path);
            out->outcome = PortalAnswer::Outcome::failed;
            out->error = "The desktop portal didn\u2019t answer in time.";
            return;
        }
        // Short waits, so a stop is noticed soon.
        const auto slice = std::min<std::chrono::steady_clock::duration>(
            deadline - now, std::chrono::milliseconds(100));
        // With 5 seconds left this waits 100 ms, passed as 100000 microseconds; with 30 ms left it
        // waits those 30 ms and the next turn finds the deadline reached.
        sd_bus_wait(bus.get(),
                    static_cast<std::uint64_t>(
                        std::chrono::duration_cast<std::chrono::microseconds>(slice).count()));
    }
    // Tested before the response number, which may have been read as 0 before the results turned
    // out to be broken.
    if (wait.unreadable) {
        out->outcome = PortalAnswer::Outcome::failed;
        out->error = "The desktop portal gave an answer that couldn\u2019t be read.";
    } else if (wait.response == 0) {
        out->outcome = PortalAnswer::Outcome::done;
        out->uri = wait.uri;
        out->colour = wait.colour;
    } else if (wait.response == 1) {
        out->outcome = PortalAnswer::Outcome::dismissed;
    } else {
        out->outcome = PortalAnswer::Outcome::failed;
        out->error = "The desktop portal couldn\u2019t do it.";
    }
}

}  // namespace

}  // namespace quorvant::dbus

namespace {

using namespace quorvant;
using namespace quorvant::dbus;

constexpr const char* kFailed = "The desktop service couldn\u2019t be called.";

// The order and widths must match readReply in Dbus.cpp. The descriptor travels as a plain number,
// which works because both halves share one process, and its ownership passes to the reader.
void putReply(QuorvantBuffer* out, const Reply& reply) {
    layer::RecordWriter w;
    w.number<std::uint32_t>(reply.ok);
    w.text(reply.error);
    w.number<std::uint32_t>(reply.number.has_value());
    w.number<std::uint32_t>(reply.number.value_or(0));
    w.number<std::int32_t>(reply.fd);
    layer::put(out, w.bytes());
}

void writeTexts(layer::RecordWriter& w, const std::vector<std::string>& texts) {
    w.number(static_cast<std::uint64_t>(texts.size()));
    for (const std::string& t : texts) w.text(t);
}

bool readArguments(QuorvantBytes bytes, std::vector<Arg>* args) {
    layer::RecordReader r(layer::view(bytes));
    const auto count = r.number<std::uint64_t>();
    for (std::uint64_t i = 0; i < count && !r.bad(); ++i) {
        // The kind decides how many bytes follow, so after an unknown one the rest can't be read
        // and the whole list is refused.
        switch (r.number<std::uint8_t>()) {
            case 0:
                args->emplace_back(r.number<std::uint8_t>() != 0);
                break;
            case 1:
                args->emplace_back(r.text());
                break;
            case 2:
                args->emplace_back(r.number<std::uint32_t>());
                break;
            default:
                return false;
        }
    }
    return r.ok();
}

int callEntry(int bus, QuorvantBytes destination, QuorvantBytes path, QuorvantBytes interface,
              QuorvantBytes method, QuorvantBytes arguments, QuorvantBuffer* reply,
              QuorvantBuffer* message) {
    return layer::guard(message, kFailed, [&] {
        std::vector<Arg> args;
        if (!readArguments(arguments, &args)) return layer::refuse(message, kFailed);
        Reply out;
        // A bus that can't be opened isn't a failed status: the reason goes into the reply, where
        // the caller reads it like a service's refusal. The connection closes on return, but a
        // descriptor in the reply stays open because callOn copied it.
        BusPtr b = openBus(bus == 0 ? Bus::system : Bus::session, &out.error);
        if (b)
            callOn(b.get(), layer::text(destination), layer::text(path), layer::text(interface),
                   layer::text(method), args, &out);
        putReply(reply, out);
        return QUORVANT_STATUS_OK;
    });
}

int saverInhibitEntry(QuorvantBytes application, QuorvantBytes reason, QuorvantBuffer* reply,
                      QuorvantBuffer* message) {
    return layer::guard(message, kFailed, [&] {
        Reply out;
        {
            std::lock_guard lock(saverLock);
            // After a failed open the pointer stays null, so the next inhibit tries again.
            if (!saverBus) saverBus = openBus(Bus::session, &out.error);
            if (saverBus)
                callOn(saverBus.get(), "org.freedesktop.ScreenSaver",
                       "/org/freedesktop/ScreenSaver", "org.freedesktop.ScreenSaver", "Inhibit",
                       {layer::text(application), layer::text(reason)}, &out);
        }
        putReply(reply, out);
        return QUORVANT_STATUS_OK;
    });
}

int saverUninhibitEntry(std::uint32_t cookie, QuorvantBuffer* message) {
    return layer::guard(message, kFailed, [&] {
        std::lock_guard lock(saverLock);
        // Without a connection no inhibit was made from here, so there is nothing to release and
        // opening one would serve no purpose.
        if (!saverBus) return QUORVANT_STATUS_OK;
        Reply ignored;
        callOn(saverBus.get(), "org.freedesktop.ScreenSaver", "/org/freedesktop/ScreenSaver",
               "org.freedesktop.ScreenSaver", "UnInhibit", {cookie}, &ignored);
        return QUORVANT_STATUS_OK;
    });
}

int portalEntry(QuorvantBytes method, std::int64_t limitMs, int (*stopped)(void*), void* state,
                QuorvantBuffer* answer, QuorvantBuffer* message) {
    return layer::guard(message, kFailed, [&] {
        PortalAnswer out;
        askPortal(layer::text(method), std::chrono::milliseconds(limitMs), {stopped, state}, &out);
        layer::RecordWriter w;
        w.number(static_cast<std::uint32_t>(out.outcome));
        w.text(out.error);
        w.text(out.uri);
        w.number<std::uint32_t>(out.colour.has_value());
        // Without a colour three zeros are written, which keeps the record's layout the same in
        // both cases.
        for (double v : out.colour.value_or(std::array<double, 3>{0, 0, 0})) w.number(v);
        layer::put(answer, w.bytes());
        return QUORVANT_STATUS_OK;
    });
}

int ejectEntry(QuorvantBuffer* result, QuorvantBuffer* message) {
    return layer::guard(message, kFailed, [&] {
        EjectResult out;
        eject(&out);
        layer::RecordWriter w;
        w.number<std::uint32_t>(out.ok);
        w.text(out.error);
        // ejectRemovable reads the two lists back in this order.
        writeTexts(w, out.ejected);
        writeTexts(w, out.failed);
        layer::put(result, w.bytes());
        return QUORVANT_STATUS_OK;
    });
}

// Filled by position, so the entries must stay in the order of QuorvantDbusTable. The header
// carries the ABI number, the table's size and the module's own function for freeing buffers.
const QuorvantDbusTable kTable = {
    {QUORVANT_DBUS_ABI, sizeof(QuorvantDbusTable), layer::freeBuffer},
    callEntry,
    saverInhibitEntry,
    saverUninhibitEntry,
    portalEntry,
    ejectEntry,
};

}  // namespace

// The header is the table's first member, so its address is also that of the whole table. kTable
// is a static object and stays valid while the module is loaded.
QUORVANT_LAYER_EXPORT const QuorvantTableHeader* quorvant_layer_table() {
    return &kTable.header;
}
