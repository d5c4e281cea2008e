/*
 * Lists the X server's pointer devices, reads, writes and watches their properties over a
 * connection of its own, and works out how a mouse's wheel is reversed. Session::open checks for
 * XInput 2 and hands the connection to an XSession, which closes it when destroyed. flipFor goes
 * through the Session interface and writes nothing itself: it returns the values now and reversed,
 * so that a caller can apply them and put them back. Device requests run inside an ErrorTrap,
 * whose flag and handler are shared by the whole process, so traps must not overlap; write relies
 * on fetch's trap having ended before it sets its own.
 */
#include "platform/pointers/Pointers.hpp"

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/extensions/XInput2.h>

#include <algorithm>

#include "platform/xlib/OwnDisplay.hpp"

namespace quorvant::pointers {

namespace {

bool startsWith(const std::string& text, const char* prefix) {
    // Searching backwards from position 0 tries that one position, so the rest of the text is not
    // scanned.
    return text.rfind(prefix, 0) == 0;
}

// A device can go between listing and asking: its error is noted instead of Xlib's default of
// ending the program. GUI thread only, as every caller is.
class ErrorTrap {
  public:
    explicit ErrorTrap(Display* display) : display_(display) {
        // Errors of earlier requests arrive here, while the previous handler is still in place,
        // and so don't count as this trap's.
        XSync(display_, False);
        failed_ = false;
        old_ = XSetErrorHandler(&ErrorTrap::note);
    }
    ~ErrorTrap() {
        // Xlib reports errors late; this brings in the last ones before the previous handler
        // returns.
        XSync(display_, False);
        XSetErrorHandler(old_);
    }
    // Whether a request since the trap was set failed (waits for the server's answers).
    bool failed() {
        XSync(display_, False);
        return failed_;
    }

  private:
    static int note(Display*, XErrorEvent*) {
        failed_ = true;
        return 0;
    }
    // Static because Xlib hands the handler no pointer of the caller's; each new trap clears it.
    static inline bool failed_ = false;
    Display* display_;
    XErrorHandler old_;
};

class XSession : public Session {
  public:
    // Takes over the display. The opcode is the number the server gave XInput, by which
    // takeHierarchyChange knows its events.
    XSession(Display* display, int opcode) : display_(display), opcode_(opcode) {
        unsigned char bits[XIMaskLen(XI_LASTEVENT)] = {};
        XISetMask(bits, XI_HierarchyChanged);
        XIEventMask mask{XIAllDevices, static_cast<int>(sizeof bits), bits};
        XISelectEvents(display_, DefaultRootWindow(display_), &mask, 1);
        // Selecting events has no reply to wait for, so without a flush the request could sit in
        // Xlib's buffer while the caller waits on the descriptor.
        XFlush(display_);
    }
    ~XSession() override { xlib::closeOwnDisplay(display_); }

    std::vector<Device> devices() override {
        std::vector<Device> out;
        ErrorTrap trap(display_);
        int count = 0;
        XIDeviceInfo* info = XIQueryDevice(display_, XIAllDevices, &count);
        for (int i = 0; i < count; ++i) {
            // Drops master pointers, keyboards and slaves that are attached to no master.
            if (info[i].use != XISlavePointer) continue;
            const std::string name = info[i].name ? info[i].name : "";
            if (name.find("XTEST") != std::string::npos) continue;
            out.push_back({info[i].deviceid, name});
        }
        if (info) XIFreeDeviceInfo(info);
        return out;
    }

    std::vector<std::string> properties(int device) override {
        std::vector<std::string> out;
        ErrorTrap trap(display_);
        int count = 0;
        Atom* atoms = XIListProperties(display_, device, &count);
        for (int i = 0; i < count; ++i) {
            char* name = XGetAtomName(display_, atoms[i]);
            if (name) out.emplace_back(name);
            XFree(name);
        }
        if (atoms) XFree(atoms);
        return out;
    }

    std::optional<std::vector<long>> read(int device, const std::string& property) override {
        const auto held = fetch(device, property);
        if (!held) return std::nullopt;
        return held->values;
    }

    // Replaces the whole property, so the values must include those that stay the same. The fetch
    // first supplies the type and item size; a property that is missing or not an integer gives
    // false, as does an empty list.
    bool write(int device, const std::string& property, const std::vector<long>& values) override {
        const auto held = fetch(device, property);
        if (!held || values.empty()) return false;
        const Atom atom = XInternAtom(display_, property.c_str(), True);
        // One buffer per item size, declared outside the switch because data points into one of
        // them until the request is made.
        std::vector<unsigned char> bytes;
        std::vector<short> shorts;
        std::vector<long> longs;
        unsigned char* data = nullptr;
        switch (held->format) {
            case 8:
                // Keeps the low eight bits: -1 is stored as 255, and fetch reads it back as 255.
                for (long v : values) bytes.push_back(static_cast<unsigned char>(v));
                data = bytes.data();
                break;
            case 16:
                for (long v : values) shorts.push_back(static_cast<short>(v));
                data = reinterpret_cast<unsigned char*>(shorts.data());
                break;
            default:
                // Xlib passes 32-bit items as longs.
                longs = values;
                data = reinterpret_cast<unsigned char*>(longs.data());
        }
        ErrorTrap trap(display_);
        XIChangeProperty(display_, device, atom, held->type, held->format, PropModeReplace, data,
                         static_cast<int>(values.size()));
        // The change request has no reply; a refusal shows up when failed() syncs with the server.
        return !trap.failed();
    }

    int watchDescriptor() override { return ConnectionNumber(display_); }

    bool takeHierarchyChange() override {
        bool changed = false;
        // Empties the queue rather than stopping at the first match, so several changes at once
        // come back as a single true.
        while (XPending(display_) > 0) {
            XEvent event;
            XNextEvent(display_, &event);
            XGenericEventCookie* cookie = &event.xcookie;
            // Extensions share the GenericEvent type, so the opcode has to match before evtype
            // means anything.
            if (cookie->type != GenericEvent || cookie->extension != opcode_) continue;
            if (XGetEventData(display_, cookie)) {
                changed = changed || cookie->evtype == XI_HierarchyChanged;
                XFreeEventData(display_, cookie);
            }
        }
        return changed;
    }

  private:
    struct Held {
        Atom type;
        int format;
        std::vector<long> values;
    };

    // Gets a property with its type and item size, which write needs to send it back in the same
    // form. Nothing for an unknown name, a failed request or a type other than integer.
    std::optional<Held> fetch(int device, const std::string& property) {
        // True looks the name up without creating it, so asking for an unknown property leaves no
        // new atom on the server.
        const Atom atom = XInternAtom(display_, property.c_str(), True);
        if (atom == None) return std::nullopt;
        Atom type = None;
        int format = 0;
        unsigned long items = 0, after = 0;
        unsigned char* data = nullptr;
        ErrorTrap trap(display_);
        // The length counts 32-bit units: 64 of them are 256 bytes, enough for 256 items of format
        // 8, 128 of format 16 or 64 of format 32.
        if (XIGetProperty(display_, device, atom, 0, 64, False, AnyPropertyType, &type, &format,
                          &items, &after, &data) != Success)
            return std::nullopt;
        std::optional<Held> out;
        // A property the device lacks still counts as Success, but with type None.
        if (type != None && type == XA_INTEGER && data) {
            Held held{type, format, {}};
            for (unsigned long i = 0; i < items; ++i) {
                switch (format) {
                    case 8:
                        held.values.push_back(reinterpret_cast<unsigned char*>(data)[i]);
                        break;
                    case 16:
                        held.values.push_back(reinterpret_cast<short*>(data)[i]);
                        break;
                    default:
                        // Format 32 items arrive as longs, eight bytes each on 64-bit systems, so
                        // they must not be read as 32-bit integers.
                        held.values.push_back(reinterpret_cast<long*>(data)[i]);
                }
            }
            out = std::move(held);
        }
        if (data) XFree(data);
        return out;
    }

    Display* display_;
    int opcode_;
};

}  // namespace

std::unique_ptr<Session> Session::open() {
    Display* display = xlib::openOwnDisplay();
    if (!display) return nullptr;
    int opcode = 0, event = 0, error = 0;
    int major = 2, minor = 0;
    // The version call tells the server which XInput version this client speaks, and has to come
    // before other XInput 2 requests.
    if (!XQueryExtension(display, "XInputExtension", &opcode, &event, &error) ||
        XIQueryVersion(display, &major, &minor) != Success) {
        xlib::closeOwnDisplay(display);
        return nullptr;
    }
    return std::make_unique<XSession>(display, opcode);
}

// The touchpad checks come first, because a touchpad can have the natural scrolling property too.
// libinput's property is preferred to evdev's; if it is there but can't be read, the result is
// nothing.
std::optional<Flip> flipFor(Session& session, const Device& device) {
    const std::vector<std::string> names = session.properties(device.id);
    const auto has = [&](const char* name) {
        return std::find(names.begin(), names.end(), name) != names.end();
    };
    // Touchpads scroll continuously: libinput marks them by tapping, the older driver by its
    // own properties.
    if (has(kTapping)) return std::nullopt;
    if (std::any_of(names.begin(), names.end(),
                    [](const std::string& n) { return startsWith(n, "Synaptics "); }))
        return std::nullopt;
    if (has(kNaturalScrolling)) {
        const auto now = session.read(device.id, kNaturalScrolling);
        if (!now || now->empty()) return std::nullopt;
        std::vector<long> reversed = *now;
        reversed[0] = reversed[0] ? 0 : 1;
        return Flip{kNaturalScrolling, *now, reversed};
    }
    if (has(kScrollingDistance)) {
        const auto now = session.read(device.id, kScrollingDistance);
        if (!now || now->empty()) return std::nullopt;
        // Vertical and horizontal; a dial's distance stays.
        std::vector<long> reversed = *now;
        // Distances {1, 1, 1} become {-1, -1, 1}; a list with a single value has just that one
        // negated.
        for (std::size_t i = 0; i < std::min<std::size_t>(2, reversed.size()); ++i)
            reversed[i] = -reversed[i];
        return Flip{kScrollingDistance, *now, reversed};
    }
    return std::nullopt;
}

}  // namespace quorvant::pointers
