// Which pointer devices get their wheel turned around, and how, over stand-in devices: the
// properties real drivers show (libinput, evdev, synaptics), including ones that can't be read.
#include <gtest/gtest.h>

#include <cstdlib>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "platform/pointers/Pointers.hpp"

using namespace quorvant;
using pointers::kNaturalScrolling;
using pointers::kScrollingDistance;
using pointers::kTapping;

namespace {

// One device with the given properties; a property without values can't be read.
class FakeSession : public pointers::Session {
  public:
    // Takes the properties by value, so writes change this session's copy and never the table of
    // cases.
    explicit FakeSession(std::map<std::string, std::vector<long>> properties)
        : properties_(std::move(properties)) {}
    // A single device is enough: the other methods ignore the id they are given.
    std::vector<pointers::Device> devices() override { return {{7, "A mouse"}}; }
    // Lists a property even when it has no values, which is how a device can name something that
    // read() then fails to deliver.
    std::vector<std::string> properties(int) override {
        std::vector<std::string> names;
        for (const auto& [name, values] : properties_) names.push_back(name);
        return names;
    }
    // An unknown property and one without values look the same to the caller: both give nullopt.
    std::optional<std::vector<long>> read(int, const std::string& property) override {
        auto found = properties_.find(property);
        if (found == properties_.end() || found->second.empty()) return std::nullopt;
        return found->second;
    }
    // The new values replace the old ones, so the next read() sees them; the turning-twice test
    // depends on this.
    bool write(int, const std::string& property, const std::vector<long>& values) override {
        properties_[property] = values;
        return true;
    }

  private:
    std::map<std::string, std::vector<long>> properties_;
};

}  // namespace

TEST(PointersTest, OnlyWheelsAreTurnedAround) {
    // Two kinds of property are turned differently. Natural scrolling is a switch, so 0 becomes 1
    // and 1 becomes 0. A scrolling distance changes sign and keeps its size, for each axis by
    // itself: {-1, 2, 1} becomes {1, -2, 1}. A tapping property or a Synaptics distance marks a
    // touchpad, which is left alone even though it also has a property that could be turned.
    const struct {
        const char* what;
        std::map<std::string, std::vector<long>> properties;
        const char* property;  // nullptr: left alone
        std::vector<long> reversed;
    } cases[] = {
        {"libinput mouse",
         {{kNaturalScrolling, {0}}, {"libinput Accel Speed", {0}}},
         kNaturalScrolling,
         {1}},
        {"libinput mouse already natural", {{kNaturalScrolling, {1}}}, kNaturalScrolling, {0}},
        {"libinput touchpad", {{kNaturalScrolling, {0}}, {kTapping, {1}}}, nullptr, {}},
        {"synaptics touchpad",
         {{kScrollingDistance, {1, 1, 1}}, {"Synaptics Scrolling Distance", {100, 100}}},
         nullptr,
         {}},
        // Vertical and horizontal turn around, a dial's distance stays.
        {"evdev mouse", {{kScrollingDistance, {1, 1, 1}}}, kScrollingDistance, {-1, -1, 1}},
        {"evdev mouse turned already",
         {{kScrollingDistance, {-1, 2, 1}}},
         kScrollingDistance,
         {1, -2, 1}},
        {"evdev vertical only", {{kScrollingDistance, {3}}}, kScrollingDistance, {-3}},
        // Named but unreadable: nothing to turn.
        {"unreadable natural scrolling", {{kNaturalScrolling, {}}}, nullptr, {}},
        {"unreadable distance", {{kScrollingDistance, {}}}, nullptr, {}},
        {"keyboard", {{"Device Enabled", {1}}}, nullptr, {}},
        {"no properties", {}, nullptr, {}},
    };
    for (const auto& c : cases) {
        FakeSession session(c.properties);
        const auto flip = pointers::flipFor(session, session.devices().front());
        // For a row without a property the right answer is no flip at all, so there are no further
        // fields to compare.
        if (!c.property) {
            EXPECT_FALSE(flip.has_value()) << c.what;
            continue;
        }
        ASSERT_TRUE(flip.has_value()) << c.what;
        EXPECT_EQ(flip->property, c.property) << c.what;
        // The flip must also carry the values as they were read, since they are what a caller
        // needs to put the device back.
        EXPECT_EQ(flip->original, c.properties.at(c.property)) << c.what;
        EXPECT_EQ(flip->reversed, c.reversed) << c.what;
    }
}

TEST(PointersTest, TurningTwiceRestoresTheDevice) {
    // One start for each way of turning: the switch and the signed distances.
    for (const auto& start : std::vector<std::map<std::string, std::vector<long>>>{
             {{kNaturalScrolling, {0}}}, {{kScrollingDistance, {1, 1, 1}}}}) {
        FakeSession session(start);
        const pointers::Device device = session.devices().front();
        const auto first = pointers::flipFor(session, device);
        ASSERT_TRUE(first);
        // flipFor only works out the change; the session holds the old values until this write.
        ASSERT_TRUE(session.write(device.id, first->property, first->reversed));
        const auto second = pointers::flipFor(session, device);
        ASSERT_TRUE(second);
        // The second flip is computed from the turned values and must lead back to the start: 0 to
        // 1 to 0, and {1, 1, 1} to {-1, -1, 1} to {1, 1, 1}.
        EXPECT_EQ(second->reversed, first->original);
    }
}

TEST(PointersTest, NoServerIsNoSession) {
    const char* display = std::getenv("DISPLAY");
    // The text is copied before DISPLAY changes; afterwards the old pointer is only tested for
    // null, to tell whether the variable was set at all.
    const std::string saved = display ? display : "";
    ::setenv("DISPLAY", ":9871", 1);
    // A display that can't be reached gives a null session rather than an exception, so callers
    // have to test the pointer before using it.
    EXPECT_EQ(pointers::Session::open(), nullptr);
    if (display) {
        ::setenv("DISPLAY", saved.c_str(), 1);
    } else {
        ::unsetenv("DISPLAY");
    }
}
