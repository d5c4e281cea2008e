// Listening to and typing keys on an X server of the test's own: the tap sees keys typed by
// another client (xdotool) and button presses, and lets the keys this process posts pass unseen.
#include <gtest/gtest.h>
#include <xkbcommon/xkbcommon-keysyms.h>

#include <QProcess>
#include <chrono>
#include <cstdlib>
#include <mutex>
#include <thread>

#include "AppTestSupport.hpp"
#include "VirtualDisplay.hpp"
#include "platform/input/Input.hpp"

namespace quorvant::input {
namespace {

bool xdotool(const QStringList& args) {
    return QProcess::execute(QStringLiteral("xdotool"), args) == 0;
}

TEST(InputTest, TheTapSeesTypedKeysAndClicksButNotThePostedOnes) {
    quorvant::testing::VirtualDisplay x;
    ASSERT_FALSE(x.display().empty()) << "no Xvfb";
    quorvant::testing::ScopedEnv display("DISPLAY", x.display());
    ASSERT_TRUE(canPost());

    std::mutex lock;
    std::vector<Event> seen;
    auto tap = EventTap::make([&](const Event& e) {
        std::lock_guard guard(lock);
        seen.push_back(e);
    });
    ASSERT_TRUE(tap);
    post(XKB_KEY_a, false);  // ours: unseen
    post(XKB_KEY_v, true);   // ours, with Control: unseen, the Control included
    ASSERT_TRUE(xdotool({QStringLiteral("key"), QStringLiteral("b")}));
    ASSERT_TRUE(xdotool({QStringLiteral("key"), QStringLiteral("ctrl+c")}));
    ASSERT_TRUE(xdotool({QStringLiteral("click"), QStringLiteral("1")}));
    ASSERT_TRUE(xdotool({QStringLiteral("click"), QStringLiteral("3")}));
    ASSERT_TRUE(xdotool({QStringLiteral("key"), QStringLiteral("shift+semicolon")}));
    post(XKB_KEY_x, false, false);  // untagged, as the clipboard panel's paste: seen
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    for (;;) {
        {
            std::lock_guard guard(lock);
            if (!seen.empty() && seen.back().keysym == XKB_KEY_x) break;
        }
        ASSERT_LT(std::chrono::steady_clock::now(), until) << "the tap saw too little";
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    tap->invalidate();
    tap->invalidate();  // twice: nothing more

    std::vector<std::string> typed;
    for (const Event& e : seen) {
        switch (e.type) {
            case Event::Type::leftMouseDown:
                typed.push_back("<left>");
                break;
            case Event::Type::rightMouseDown:
                typed.push_back("<right>");
                break;
            case Event::Type::keyDown:
                if (!e.characters.empty()) typed.push_back((e.command ? "^" : "") + e.characters);
                break;
        }
    }
    EXPECT_EQ(typed, (std::vector<std::string>{"b", "^\x03", "<left>", "<right>", ":", "x"}));
    for (const Event& e : seen) EXPECT_NE(e.keysym, XKB_KEY_a);
}

}  // namespace
}  // namespace quorvant::input
