// The scroll reverser over a stand-in for the X server's pointer devices (Xvfb has no mice
// with driver properties): which devices turn around and how, new mice while running, and
// everything put back by stop().
#include <gtest/gtest.h>

#include <map>

#include "AppTestSupport.hpp"
#include "VirtualDisplay.hpp"
#include "app/automation/ScrollReverser.hpp"

using namespace quorvant;
using namespace quorvant::app;
using pointers::Device;

namespace {

// Held jointly by the test and the sessions, so the properties can still be read after a session,
// or the reverser itself, has gone.
struct FakeDevices {
    std::map<int, std::string> names;
    std::map<int, std::map<std::string, std::vector<long>>> props;
    // Counts the writes that succeeded, so a test can tell "wrote the same value again" from "did
    // nothing".
    int writes = 0;
};

class FakeSession : public pointers::Session {
  public:
    explicit FakeSession(std::shared_ptr<FakeDevices> d) : d_(std::move(d)) {}
    std::vector<Device> devices() override {
        std::vector<Device> out;
        for (const auto& [id, name] : d_->names) out.push_back({id, name});
        return out;
    }
    std::vector<std::string> properties(int device) override {
        std::vector<std::string> out;
        for (const auto& [name, _] : d_->props[device]) out.push_back(name);
        return out;
    }
    std::optional<std::vector<long>> read(int device, const std::string& property) override {
        auto& p = d_->props[device];
        auto it = p.find(property);
        if (it == p.end()) return std::nullopt;
        return it->second;
    }
    // Refuses a property the device does not have instead of creating it, as the real session does
    // for device 2 in the last test. A successful write replaces the whole list of values.
    bool write(int device, const std::string& property, const std::vector<long>& values) override {
        auto& p = d_->props[device];
        if (!p.count(property)) return false;
        p[property] = values;
        ++d_->writes;
        return true;
    }

  private:
    std::shared_ptr<FakeDevices> d_;
};

using Props = std::map<std::string, std::vector<long>>;

// Sets up a reverser over the fake devices. The sinks read the members when they are called, so a
// test can change `x11` or plug in a mouse between two starts.
struct Reversing {
    Reversing() {
        quorvant::testing::ensureApp();
        reverser = std::make_unique<ScrollReverser>(
            ReverserSinks{.open = [this]() -> std::unique_ptr<pointers::Session> {
                              ++opens;
                              return std::make_unique<FakeSession>(devices);
                          },
                          .toast = [this](const QString& m) { toasts << m; },
                          .x11 = [this] { return x11; }});
    }
    // Changes the table without telling the reverser. A test then calls start(), or
    // devicesChanged() when it is already running.
    void plug(int id, const std::string& name, Props props) {
        devices->names[id] = name;
        devices->props[id] = std::move(props);
    }
    std::shared_ptr<FakeDevices> devices = std::make_shared<FakeDevices>();
    bool x11 = true;
    int opens = 0;
    QStringList toasts;
    // Declared last so that it is destroyed first: it puts the devices back as it goes, and for
    // that it still needs `devices` and the sinks' other members.
    std::unique_ptr<ScrollReverser> reverser;
};

}  // namespace

TEST(ScrollReverser, FlipsEachKindOfMouseLeavesTouchpadsAndRestoresAll) {
    struct Case {
        const char* kind;
        Props before;
        Props reversed;  // what start() leaves; stop() gives `before` back
    };
    const std::string natural = pointers::kNaturalScrolling;
    const std::string distance = pointers::kScrollingDistance;
    const std::string tapping = pointers::kTapping;
    // The natural-scrolling flag is toggled, not set to 1, so a mouse that has it on already goes
    // from 1 to 0. The last two cases stay as they are: both have a property that marks a touchpad
    // next to the one that could be turned.
    const Case cases[] = {
        {"libinput mouse", {{natural, {0}}}, {{natural, {1}}}},
        {"libinput mouse, natural already", {{natural, {1}}}, {{natural, {0}}}},
        // The dial's distance stays: only the vertical and horizontal wheels turn.
        {"evdev mouse", {{distance, {1, 1, 1}}}, {{distance, {-1, -1, 1}}}},
        {"libinput touchpad", {{natural, {0}}, {tapping, {1}}}, {{natural, {0}}, {tapping, {1}}}},
        {"synaptics touchpad",
         {{"Synaptics Off", {0}}, {distance, {1, 1, 1}}},
         {{"Synaptics Off", {0}}, {distance, {1, 1, 1}}}},
    };
    Reversing r;
    // Devices get the ids 10 to 14 in the order of the cases; the loops below start again at 10 to
    // match them up.
    int id = 10;
    for (const Case& c : cases) r.plug(id++, c.kind, c.before);
    r.reverser->start();
    EXPECT_TRUE(r.reverser->running());
    // Three of the five: the two libinput mice and the evdev one.
    EXPECT_EQ(r.reverser->reversed(), 3u);
    id = 10;
    for (const Case& c : cases) EXPECT_EQ(r.devices->props[id++], c.reversed) << c.kind;
    // Starting twice asks the server once.
    r.reverser->start();
    EXPECT_EQ(r.opens, 1);

    // A mouse plugged in while running follows; stop() puts every device back.
    r.plug(40, "new mouse", {{natural, {0}}});
    r.reverser->devicesChanged();
    EXPECT_EQ(r.devices->props[40], (Props{{natural, {1}}}));
    r.reverser->stop();
    EXPECT_FALSE(r.reverser->running());
    id = 10;
    // Each device returns to its own earlier value, not to a common default: the mouse that began
    // with natural scrolling on is back at 1.
    for (const Case& c : cases) EXPECT_EQ(r.devices->props[id++], c.before) << c.kind;
    EXPECT_EQ(r.devices->props[40], (Props{{natural, {0}}}));
    const int writes = r.devices->writes;
    r.reverser->stop();
    EXPECT_EQ(r.devices->writes, writes) << "stopping while stopped does nothing";
    EXPECT_TRUE(r.toasts.isEmpty());
}

TEST(ScrollReverser, SaysWhyItCannotRunAndTriesAgainOnTheNextStart) {
    Reversing r;
    r.x11 = false;
    r.reverser->start();
    EXPECT_FALSE(r.reverser->running());
    // Without X11 the start ends with a message and the reverser stays stopped, so a later start()
    // can try again.
    EXPECT_EQ(r.toasts, QStringList{"Reversing the scroll direction needs an X11 session."});

    r.x11 = true;
    // A touchpad alone is not enough to run, although it has the natural-scrolling property.
    r.plug(3, "touchpad", {{pointers::kNaturalScrolling, {0}}, {pointers::kTapping, {1}}});
    r.reverser->start();
    EXPECT_FALSE(r.reverser->running());
    EXPECT_EQ(r.toasts.last(), QStringLiteral("No mouse here lets its scroll direction change."));

    r.plug(4, "mouse", {{pointers::kNaturalScrolling, {0}}});
    // The same reverser is started a third time; the two refusals before must not have left it
    // unable to run.
    r.reverser->start();
    EXPECT_TRUE(r.reverser->running());
    // Quitting (the reverser going away) puts the mouse back too.
    r.reverser.reset();
    // Readable after the reset because the fixture still owns the device table.
    EXPECT_EQ(r.devices->props[4][pointers::kNaturalScrolling], std::vector<long>{0});
}

TEST(ScrollReverser, OnARealServerWithoutMiceItSaysSoAndChangesNothing) {
    // Xvfb's only pointers are the core one and its XTEST device: neither is a mouse here.
    quorvant::testing::VirtualDisplay x;
    ASSERT_FALSE(x.display().empty()) << "no Xvfb";
    // Has to come before the session opens, since the display to connect to is taken from this
    // variable.
    quorvant::testing::ScopedEnv display("DISPLAY", x.display());
    auto session = pointers::Session::open();
    ASSERT_TRUE(session);
    EXPECT_GE(session->watchDescriptor(), 0);
    for (const Device& d : session->devices()) {
        EXPECT_EQ(d.name.find("XTEST"), std::string::npos) << d.name;
        EXPECT_FALSE(pointers::flipFor(*session, d)) << d.name;
    }
    // Reading a property that device 2 does not have gives nothing, and writing it fails. Neither
    // attempt may count as a change in the list of devices, which the check after them confirms.
    EXPECT_FALSE(session->read(2, pointers::kNaturalScrolling));
    EXPECT_FALSE(session->write(2, pointers::kNaturalScrolling, {1}));
    EXPECT_FALSE(session->takeHierarchyChange());

    quorvant::testing::ensureApp();
    QStringList toasts;
    // Uses the real session with the X11 question answered yes, so the refusal comes from finding
    // no mouse on the server.
    ScrollReverser reverser(ReverserSinks{.open = [] { return pointers::Session::open(); },
                                          .toast = [&](const QString& m) { toasts << m; },
                                          .x11 = [] { return true; }});
    reverser.start();
    EXPECT_FALSE(reverser.running());
    EXPECT_EQ(toasts, QStringList{"No mouse here lets its scroll direction change."});
}
