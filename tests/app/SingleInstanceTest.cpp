// Handing arguments to the running program: the frames, the private folder and a real hand-off.
#include <gtest/gtest.h>

#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <cstring>

#include <QTest>
#include <atomic>
#include <memory>
#include <thread>

#include "AppTestSupport.hpp"
#include "TestSupport.hpp"
#include "app/SingleInstance.hpp"

namespace quorvant::app {
namespace {

using quorvant::testing::ensureApp;
using quorvant::testing::ScopedEnv;
using quorvant::testing::ScratchDir;

TEST(SingleInstanceTest, FramesRoundTripAndBadFramesAreRefused) {
    const QStringList cases[] = {
        {}, {"--toolbox"}, {"quorvant://run/case?text=\u00E9t\u00E9", "a b", "\u2026"}};
    for (const auto& args : cases) {
        EXPECT_EQ(SingleInstance::decode(SingleInstance::encode(args)), args);
    }
    QByteArray frame = SingleInstance::encode({"abc"});
    EXPECT_FALSE(SingleInstance::decode(frame.left(frame.size() - 1)));
    EXPECT_FALSE(SingleInstance::decode(frame + "x"));
    EXPECT_FALSE(SingleInstance::decode(QByteArray("\x7F\xFF\xFF\xFF", 4)));
    EXPECT_FALSE(SingleInstance::decode(QByteArray("\0\0\0\2\xC3\x28", 6)));
    EXPECT_FALSE(SingleInstance::decode(QByteArray("\0\0", 2)));
}

TEST(SingleInstanceTest, FolderIsPrivateOrRefused) {
    ScratchDir runtime;
    ScopedEnv env("XDG_RUNTIME_DIR", runtime.path().string());
    auto folder = SingleInstance::socketFolder();
    ASSERT_TRUE(folder);
    struct stat st {};
    ASSERT_EQ(::stat(folder->c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0700u);
    ::chmod(folder->c_str(), 0755);
    EXPECT_FALSE(SingleInstance::socketFolder());
}

TEST(SingleInstanceTest, ASecondStartHandsItsArgumentsOver) {
    ensureApp();
    ScratchDir runtime;
    const auto socket = runtime.path() / "app.socket";
    // Nobody listens yet: the second start runs on its own.
    EXPECT_FALSE(SingleInstance::handOff(socket, {"--toolbox"}));

    SingleInstance running;
    QStringList received;
    running.onArguments = [&received](const QStringList& a) { received = a; };
    ASSERT_TRUE(running.listen(socket));

    std::atomic<int> taken{-1};
    std::thread second([&] {
        taken = SingleInstance::handOff(socket, {"quorvant://palette", "x"}) ? 1 : 0;
    });
    EXPECT_TRUE(QTest::qWaitFor([&] { return taken.load() != -1; }, 10000));
    second.join();
    EXPECT_EQ(taken.load(), 1);
    EXPECT_EQ(received, (QStringList{"quorvant://palette", "x"}));
}

TEST(SingleInstanceTest, AStaleSocketIsReplaced) {
    ensureApp();
    ScratchDir runtime;
    const auto socket = runtime.path() / "app.socket";
    // What a killed instance leaves: a bound socket file that nobody listens on.
    int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
    sockaddr_un addr{};
    addr.sun_family = AF_UNIX;
    std::strncpy(addr.sun_path, socket.c_str(), sizeof addr.sun_path - 1);
    ASSERT_EQ(::bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr), 0);
    ::close(fd);
    ASSERT_TRUE(std::filesystem::exists(socket));
    EXPECT_FALSE(SingleInstance::handOff(socket, {"--toolbox"}));
    SingleInstance again;
    EXPECT_TRUE(again.listen(socket));
}

TEST(SingleInstanceTest, OnlyTheLockOwnerRunsAndRemovesTheSocket) {
    ensureApp();
    ScratchDir runtime;
    const auto socket = runtime.path() / "app.socket";
    const auto lock = SingleInstance::lockPath(socket);
    EXPECT_EQ(lock, runtime.path() / "app.lock");
    {
        auto first = std::make_unique<SingleInstance>();
        ASSERT_EQ(first->claim(lock), SingleInstance::Claim::owner);
        ASSERT_TRUE(first->listen(socket));
        {
            // A second start, even one that thinks the socket is stale, neither runs nor
            // touches the owner's socket, and leaves it there when it ends.
            SingleInstance second;
            EXPECT_EQ(second.claim(lock), SingleInstance::Claim::running);
            EXPECT_FALSE(second.owner());
            EXPECT_FALSE(second.listen(socket));
        }
        EXPECT_TRUE(std::filesystem::exists(socket));
        std::atomic<int> taken{-1};
        std::thread later([&] { taken = SingleInstance::handOff(socket, {"x"}) ? 1 : 0; });
        EXPECT_TRUE(QTest::qWaitFor([&] { return taken.load() != -1; }, 10000));
        later.join();
        EXPECT_EQ(taken.load(), 1);

        // The owner's end frees the lock and removes its socket.
        first.reset();
        EXPECT_FALSE(std::filesystem::exists(socket));
    }
    SingleInstance next;
    EXPECT_EQ(next.claim(lock), SingleInstance::Claim::owner);
    // A lock path that cannot hold a lock is reported as such.
    SingleInstance elsewhere;
    EXPECT_EQ(elsewhere.claim(runtime.path() / "missing" / "app.lock"),
              SingleInstance::Claim::unavailable);
}

}  // namespace
}  // namespace quorvant::app
