// The X server's pointer devices and their driver properties, through XInput 2. No program can
// change another's scroll events on X11, so the wheel is turned around where the driver reads
// it: libinput's natural scrolling, evdev's scrolling distance. Touchpads are left alone.
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace quorvant::pointers {

inline constexpr const char* kNaturalScrolling = "libinput Natural Scrolling Enabled";
inline constexpr const char* kTapping = "libinput Tapping Enabled";
inline constexpr const char* kScrollingDistance = "Evdev Scrolling Distance";

struct Device {
    int id = 0;
    std::string name;
};

// One connection to the X server's devices; a stand-in in tests.
class Session {
  public:
    // Nothing without an X server that speaks XInput 2.
    static std::unique_ptr<Session> open();
    virtual ~Session() = default;

    // The physical pointers (slave pointers), without the server's own XTEST device.
    virtual std::vector<Device> devices() = 0;
    // The names of a device's properties.
    virtual std::vector<std::string> properties(int device) = 0;
    // An integer property's values; nothing when the device has no such property.
    virtual std::optional<std::vector<long>> read(int device, const std::string& property) = 0;
    // Writes an integer property in the format the server holds it in; false when it can't.
    virtual bool write(int device, const std::string& property,
                       const std::vector<long>& values) = 0;

    // Watching devices come and go: a descriptor that turns readable, and draining it, true
    // when the device list changed. -1 and false when nothing can be watched.
    virtual int watchDescriptor() { return -1; }
    virtual bool takeHierarchyChange() { return false; }
};

// How the wheel of a device turns around: the property, its values now and reversed.
struct Flip {
    std::string property;
    std::vector<long> original;
    std::vector<long> reversed;
};

// A mouse's flip; nothing for a touchpad, another continuous device or one without either
// property.
std::optional<Flip> flipFor(Session& session, const Device& device);

}  // namespace quorvant::pointers
