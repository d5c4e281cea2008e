// A connection of our own keeps the lost server from ending the process, also when it was opened
// at the address another connection was just giving back, as a thread may while another closes.
#include <dlfcn.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <functional>
#include <memory>
#include <utility>

#include "app/VirtualDisplay.hpp"
#include "platform/xlib/OwnDisplay.hpp"

namespace {

// Xlib's open and close as this program sees them: a close can run `duringClose` instead, at the
// moment the address is given back, and the next open can hand out `reopened`, as the allocator
// does when it gives the freed address to the next connection.
std::function<void()> duringClose;
Display* reopened = nullptr;

}  // namespace

extern "C" Display* XOpenDisplay(const char* name) {
    if (reopened) return std::exchange(reopened, nullptr);
    static const auto real =
        reinterpret_cast<Display* (*)(const char*)>(dlsym(RTLD_NEXT, "XOpenDisplay"));
    return real(name);
}

extern "C" int XCloseDisplay(Display* display) {
    if (duringClose) {
        std::exchange(duringClose, nullptr)();
        return 0;
    }
    static const auto real = reinterpret_cast<int (*)(Display*)>(dlsym(RTLD_NEXT, "XCloseDisplay"));
    return real(display);
}

namespace quorvant::xlib {
namespace {

TEST(OwnDisplayTest, AConnectionOpenedWhileAnotherClosesAtItsAddressOutlivesTheServer) {
    auto x = std::make_unique<testing::VirtualDisplay>();
    if (x->display().empty()) GTEST_SKIP() << "Xvfb is not available";
    ::setenv("DISPLAY", x->display().c_str(), 1);
    Display* first = openOwnDisplay();
    ASSERT_NE(first, nullptr);

    // Another thread opens a connection of its own while the first closes, and gets its address.
    Display* second = nullptr;
    duringClose = [&] {
        reopened = first;
        second = openOwnDisplay();
    };
    closeOwnDisplay(first);
    ASSERT_EQ(second, first);

    // The server goes: the connection still open only learns that it is dead, and this process,
    // whose toolkit would end it on its own thread, runs on (Xlib's own answer would exit here).
    x.reset();
    XNoOp(second);
    XSync(second, False);
    EXPECT_EQ(XPending(second), 0);
    closeOwnDisplay(second);
}

}  // namespace
}  // namespace quorvant::xlib
