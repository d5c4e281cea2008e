// The screen layer without an X server and on a bare one: each call says which, none waits or
// crashes, and a window that isn't there is never acted on.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <optional>
#include <string>

#include "platform/screen/Screen.hpp"

using namespace quorvant;

TEST(ScreenWithoutX, EveryCallSaysThereIsNoX11) {
    for (const char* display : {":9874", ""}) {
        ::setenv("DISPLAY", display, 1);
        EXPECT_EQ(screen::displayOff(), screen::Outcome::noX11) << display;
        const screen::FrontWindow front = screen::frontWindow(::getpid());
        EXPECT_EQ(front.outcome, screen::Outcome::noX11) << display;
        EXPECT_EQ(front.window, 0u);
        // Nothing to move, and no server to ask.
        screen::moveWindow(front, {0, 0, 100, 100});
    }
}

TEST(ScreenOnX, ABareServerHasNoWindowToActOn) {
    ASSERT_NE(std::getenv("DISPLAY"), nullptr);
    // No window manager: no active window, nor any window of another process.
    for (std::optional<int> other : {std::optional<int>(), std::optional<int>(1)}) {
        const screen::FrontWindow front = screen::frontWindow(other);
        EXPECT_EQ(front.outcome, screen::Outcome::refused);
        EXPECT_EQ(front.window, 0u);
        screen::moveWindow(front, {0, 0, 100, 100});
    }
}
