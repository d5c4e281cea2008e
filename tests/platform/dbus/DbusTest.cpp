// The D-Bus layer over a private session bus: real calls, answers read back, services that aren't
// there and a bus that isn't there end in a reason, never a hang.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <stop_token>
#include <string>

#include "platform/dbus/Dbus.hpp"

using namespace quorvant;
using namespace std::chrono_literals;

namespace {

// A dbus-daemon of the test's own, named by DBUS_SESSION_BUS_ADDRESS while it lives.
class PrivateBus {
  public:
    // Starts the daemon through a shell and reads its address and process id from the pipe, in
    // that order. With --fork the daemon goes to the background, so closing the pipe doesn't wait
    // for the bus to end. The variable is changed only once an address was read.
    PrivateBus() {
        // Copied into a string before setenv runs, since the pointer from getenv may not survive a
        // change to the environment.
        if (const char* old = std::getenv("DBUS_SESSION_BUS_ADDRESS")) old_ = old;
        std::FILE* out =
            ::popen("dbus-daemon --session --fork --print-address=1 --print-pid=1", "r");
        // Leaves pid_ at -1 and the address empty, so running() is false.
        if (!out) return;
        char line[512];
        if (std::fgets(line, sizeof line, out)) address_ = line;
        if (std::fgets(line, sizeof line, out)) pid_ = std::atoi(line);
        ::pclose(out);
        while (!address_.empty() && address_.back() == '\n') address_.pop_back();
        if (!address_.empty()) ::setenv("DBUS_SESSION_BUS_ADDRESS", address_.c_str(), 1);
    }
    ~PrivateBus() {
        // The guard matters: kill with -1 would signal every process the user may signal, and 0
        // the test's own process group.
        if (pid_ > 0) ::kill(pid_, SIGTERM);
        // An optional tells a variable that was unset from one that was set but empty, so either
        // state comes back as it was.
        if (old_) {
            ::setenv("DBUS_SESSION_BUS_ADDRESS", old_->c_str(), 1);
        } else {
            ::unsetenv("DBUS_SESSION_BUS_ADDRESS");
        }
    }
    // Tests assert this before their first call. If the daemon didn't start, the variable still
    // names whatever bus it named before, and the calls would go there.
    bool running() const { return pid_ > 0 && !address_.empty(); }

  private:
    std::string address_;
    int pid_ = -1;
    std::optional<std::string> old_;
};

}  // namespace

TEST(DbusTest, CallsReadTheServicesAnswer) {
    PrivateBus bus;
    ASSERT_TRUE(bus.running());
    // The bus itself answers who owns a name with a "u".
    const dbus::Reply reply = dbus::call(
        dbus::Bus::session, "org.freedesktop.DBus", "/org/freedesktop/DBus", "org.freedesktop.DBus",
        "GetConnectionUnixUser", {std::string("org.freedesktop.DBus")});
    ASSERT_TRUE(reply.ok) << reply.error;
    ASSERT_TRUE(reply.number.has_value());
    // The daemon was started by this test and runs as the same user, so the owner of the bus's own
    // name is our uid.
    EXPECT_EQ(*reply.number, ::getuid());
    // The answer carries a number and no file descriptor, so fd keeps its "none" value.
    EXPECT_EQ(reply.fd, -1);
}

TEST(DbusTest, FailedCallsSayWhy) {
    PrivateBus bus;
    ASSERT_TRUE(bus.running());
    // Path and interface are the same for all rows; only the destination, method and arguments
    // decide why a call fails.
    const struct {
        const char* destination;
        const char* method;
        std::vector<dbus::Arg> args;
    } cases[] = {
        // Nobody owns the name.
        {"org.example.NotHere", "Anything", {}},
        // The bus has no such method.
        {"org.freedesktop.DBus", "NoSuchMethod", {}},
        // Arguments of the wrong type for the method.
        {"org.freedesktop.DBus", "GetConnectionUnixUser", {std::uint32_t{7}, true}},
    };
    for (const auto& c : cases) {
        const dbus::Reply reply =
            dbus::call(dbus::Bus::session, c.destination, "/org/freedesktop/DBus",
                       "org.freedesktop.DBus", c.method, c.args);
        EXPECT_FALSE(reply.ok) << c.destination << " " << c.method;
        EXPECT_FALSE(reply.error.empty()) << c.destination << " " << c.method;
        EXPECT_FALSE(reply.number.has_value());
    }
    // The wrapper has to report failure the same way as a plain call: this new bus is expected to
    // have no screen saver service to answer it.
    const dbus::Reply inhibit = dbus::screenSaverInhibit("quorvant", "testing");
    EXPECT_FALSE(inhibit.ok);
    EXPECT_FALSE(inhibit.error.empty());
}

TEST(DbusTest, NoPortalIsToldAtOnce) {
    PrivateBus bus;
    ASSERT_TRUE(bus.running());
    const auto start = std::chrono::steady_clock::now();
    // Both requests share one signature, so a loop over function pointers holds them to the same
    // answer.
    for (auto ask : {&dbus::portalScreenshot, &dbus::portalPickColor}) {
        // A default stop_token can never ask for a stop, so only the bus's answer or the 60
        // seconds can end the wait.
        const dbus::PortalAnswer answer = ask(60s, std::stop_token{});
        EXPECT_EQ(answer.outcome, dbus::PortalAnswer::Outcome::noPortal) << answer.error;
        EXPECT_FALSE(answer.error.empty());
        EXPECT_TRUE(answer.uri.empty());
        EXPECT_FALSE(answer.colour.has_value());
    }
    // Told by the bus, not by the minute's limit running out.
    EXPECT_LT(std::chrono::steady_clock::now() - start, 30s);
}

TEST(DbusTest, AMissingBusIsAReason) {
    const char* old = std::getenv("DBUS_SESSION_BUS_ADDRESS");
    // Copied before setenv, for the pointer from getenv may not outlast it. No PrivateBus is used
    // here, so the test restores the variable itself.
    const std::optional<std::string> saved = old ? std::optional<std::string>(old) : std::nullopt;
    ::setenv("DBUS_SESSION_BUS_ADDRESS", "unix:path=/nonexistent/quorvant-bus", 1);
    // GetId is a method any bus answers without arguments, so a failure here comes from the
    // connection and not from the request.
    const dbus::Reply reply =
        dbus::call(dbus::Bus::session, "org.freedesktop.DBus", "/org/freedesktop/DBus",
                   "org.freedesktop.DBus", "GetId", {});
    EXPECT_FALSE(reply.ok);
    EXPECT_FALSE(reply.error.empty());
    const dbus::PortalAnswer answer = dbus::portalPickColor(5s, std::stop_token{});
    // Only "done" is ruled out: which of the other outcomes a missing bus gives is left open, as
    // long as there is a reason.
    EXPECT_NE(answer.outcome, dbus::PortalAnswer::Outcome::done);
    EXPECT_FALSE(answer.error.empty());
    // The checks above are EXPECTs, which carry on after a failure, so this restore is still
    // reached.
    if (saved) {
        ::setenv("DBUS_SESSION_BUS_ADDRESS", saved->c_str(), 1);
    } else {
        ::unsetenv("DBUS_SESSION_BUS_ADDRESS");
    }
}
